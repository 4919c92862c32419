'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');

const page = loadPage();

test('calls before the page is ready wait, feeds are dropped, failures are caught', () => {
  SPVFD(3, 0.5);
  SAMFD(9, 17069, 'scope');
  SAMFD(2, 13, 'grains');
  SCMFD(0, 0, 4108, 'spectrum');
  SAMFD(-1, 9, 'description');
  SetVersionLabel('1.0.8');
  for (let i = 0; i < 400; ++i) SPVFD(i, 0);
  const calls = [];
  const record = (name) => (...args) => calls.push([name, ...args]);
  page.use('pluginCalls').connect({
    SPVFD: record('SPVFD'), SAMFD: record('SAMFD'), SCMFD: record('SCMFD'), SCVFD: record('SCVFD'),
    SMMFD: record('SMMFD'), SetVersionLabel: record('SetVersionLabel'),
  });
  assert.deepEqual(calls.slice(0, 3), [['SPVFD', 3, 0.5], ['SAMFD', -1, 9, 'description'], ['SetVersionLabel', '1.0.8']]);
  assert.equal(calls.length, 300, 'a few hundred wait at most');

  calls.length = 0;
  SCMFD(0, 0, 4108, 'spectrum');
  SMMFD(144, 60, 100);
  assert.deepEqual(calls, [['SCMFD', 0, 0, 4108, 'spectrum'], ['SMMFD', 144, 60, 100]]);

  const faults = page.use('faultLog').faults;
  page.use('pluginCalls').connect({...Object.fromEntries(['SPVFD', 'SAMFD', 'SCMFD', 'SCVFD', 'SMMFD', 'SetVersionLabel']
      .map((name) => [name, () => { throw new Error('broken ' + name); }]))});
  assert.doesNotThrow(() => SAMFD(1, 2, 'AQ=='));
  assert.equal(faults.length, 1);
  assert.match(faults[0], /^SAMFD: Error: broken SAMFD/);
});
