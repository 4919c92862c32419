// The page's scripts are plain scripts that share this registry: each file
// provides one module made from the modules it names, and index.html loads
// them in that order. They need no build step and run unchanged under node's
// test runner, which loads the same files into its own global scope.
'use strict';
globalThis.orrinvalePage = globalThis.orrinvalePage || (function () {
  const modules = new Map();

  function use(name) {
    if (!modules.has(name)) {
      throw new Error('page module "' + name + '" is not loaded yet');
    }
    return modules.get(name);
  }

  function provide(name, dependencies, make) {
    modules.set(name, make(...dependencies.map(use)));
  }

  return {provide, use};
})();
