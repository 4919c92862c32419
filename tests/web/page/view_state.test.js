'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');

const viewState = loadPage().use('viewState');

test('a view state survives its text', () => {
  const state = {visualsOpen: true, tab: 'scope', deckHidden: true, sampleName: 'pad.wav'};
  assert.deepEqual(viewState.parse(viewState.serialize(state)), state);
});

test('texts that hold no view state are refused; wrong fields keep what was', () => {
  for (const text of ['', 'zoom=3', 'null', '[]', '"x"', '{"v":2}', '{}', '{"visualsOpen":true}', undefined]) {
    assert.equal(viewState.parse(text), null, String(text));
  }
  const base = {visualsOpen: true, tab: 'flow', deckHidden: false, sampleName: 'a.wav'};
  assert.deepEqual(viewState.parse('{"v":1,"tab":"nowhere","deckHidden":1,"visualsOpen":false}', base),
      {...base, visualsOpen: false});
  const long = viewState.parse(JSON.stringify({v: 1, sampleName: 'n'.repeat(1000)}));
  assert.equal(long.sampleName.length, 255);
  assert.deepEqual(viewState.parse('{"v":1}'), viewState.defaults);
});
