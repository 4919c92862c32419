'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, description} = require('./load_page.js');

const page = loadPage();
const params = page.use('params');
const list = params.readDescription(description());

function storeWithLog() {
  const sent = [];
  const shown = [];
  const store = page.use('paramStore').createParamStore((message) => sent.push(message));
  store.describe(list);
  store.subscribe((id, position) => shown.push([id, position]));
  return {store, sent, shown};
}

test('the plug-in\'s values move the controls and send nothing back', () => {
  const {store, sent, shown} = storeWithLog();
  assert.equal(store.position(1), list[1].defaultNormalized);
  store.fromPlugin(3, 0.75);
  store.fromPlugin(3, 0.75);
  store.fromPlugin(2, 0.3);  // a choice shows the value it snaps to
  assert.deepEqual(shown, [[3, 0.75], [2, 0.25]]);
  assert.equal(store.value(3), 75);
  assert.deepEqual(sent, []);
});

test('a drag sends begin, its values and end; echoes meanwhile are passed over', () => {
  const {store, sent, shown} = storeWithLog();
  store.begin(0);
  store.begin(0);
  store.change(0, 0.1);
  store.fromPlugin(0, 0.05);  // the echo of an earlier step
  store.change(0, 0.1);
  store.change(0, 0.2);
  store.end(0);
  store.end(0);
  assert.deepEqual(sent, [
    {msg: 'BPCFUI', paramIdx: 0}, {msg: 'SPVFUI', paramIdx: 0, value: 0.1},
    {msg: 'SPVFUI', paramIdx: 0, value: 0.2}, {msg: 'EPCFUI', paramIdx: 0},
  ]);
  assert.deepEqual(shown, [[0, 0.1], [0, 0.2]]);
  store.fromPlugin(0, 0.4);
  assert.equal(store.position(0), 0.4, 'after the drag the plug-in leads again');
});

test('a single edit is a gesture of its own, and choices send whole values', () => {
  const {store, sent} = storeWithLog();
  store.change(7, 0.7);
  assert.deepEqual(sent, [
    {msg: 'BPCFUI', paramIdx: 7}, {msg: 'SPVFUI', paramIdx: 7, value: 2 / 3}, {msg: 'EPCFUI', paramIdx: 7},
  ]);
});

test('unknown parameters and values that are no numbers change nothing', () => {
  const {store, sent, shown} = storeWithLog();
  for (const [id, value] of [[55, 0.5], [-1, 0.5], ['3', 0.5], [3, NaN], [3, '0.5'], [3, Infinity], [3, undefined]]) {
    store.fromPlugin(id, value);
    store.change(id, value);
  }
  store.begin(99);
  store.end(99);
  assert.deepEqual(sent.filter((m) => m.msg === 'SPVFUI'), []);
  assert.deepEqual(shown, []);
  assert.ok(sent.every((m) => m.paramIdx === 3), 'only the known parameter opened gestures');
});

test('a new description keeps the positions of the parameters it still has', () => {
  const {store} = storeWithLog();
  store.fromPlugin(0, 0.3);
  store.describe(list.slice(0, 1));
  assert.equal(store.position(0), 0.3);
  assert.equal(store.position(1), undefined);
  assert.equal(store.params().length, 1);
});
