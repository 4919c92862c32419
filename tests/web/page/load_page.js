// Loads the page's scripts into this process's global scope in the order
// index.html loads them, as the page itself does, and hands back their
// module registry. app.js (which needs the whole document) stays out.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const pageDir = path.join(__dirname, '..', '..', '..', 'resources', 'web');

function pageScripts() {
  const html = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
  return [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((match) => match[1]);
}

function loadPage() {
  if (!globalThis.orrinvalePage) {
    for (const script of pageScripts().filter((name) => name !== 'js/app.js')) {
      const file = path.join(pageDir, script);
      vm.runInThisContext(fs.readFileSync(file, 'utf8'), {filename: file});
    }
  }
  return globalThis.orrinvalePage;
}

// The parameter description the plug-in sends (a C++ test keeps this copy
// equal to it).
function description() {
  return JSON.parse(fs.readFileSync(path.join(__dirname, 'description.json'), 'utf8'));
}

module.exports = {loadPage, description};
