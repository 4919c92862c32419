'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, description} = require('./load_page.js');

const messages = loadPage().use('messages');
const tags = messages.tags;

function b64(bytes) {
  return Buffer.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes).toString('base64');
}

// "SAMFD" gives the size of the base64 text with its terminator.
function samfd(msgTag, bytes) {
  const text = b64(bytes);
  return messages.decodeAppMessage(msgTag, text.length ? text.length + 1 : 0, text);
}

function floats(values) {
  return new Uint8Array(Float32Array.from(values).buffer);
}

test('the parameter description arrives as the JSON it was', () => {
  const json = JSON.stringify(description());
  const message = samfd(tags.paramDescription, Buffer.from(json, 'utf8'));
  assert.equal(message.kind, 'description');
  assert.deepEqual(message.description, description());
  assert.equal(samfd(tags.paramDescription, Buffer.from('{"id":"params",', 'utf8')), null);
});

test('sample results, names and view states', () => {
  assert.deepEqual(samfd(tags.sampleLoaded, [1]), {kind: 'sampleLoaded', loaded: true});
  assert.deepEqual(samfd(tags.sampleLoaded, [0]), {kind: 'sampleLoaded', loaded: false});
  assert.equal(samfd(tags.sampleLoaded, []), null);
  assert.deepEqual(samfd(tags.sampleName, Buffer.from('pädö.wav', 'utf8')), {kind: 'sampleName', name: 'pädö.wav'});
  assert.deepEqual(samfd(tags.restorePageState, Buffer.from('{"v":1}', 'utf8')),
      {kind: 'restorePageState', text: '{"v":1}'});
});

test('grain reports give the count and a pan within -1..1', () => {
  const report = (count, pan) => {
    const bytes = new ArrayBuffer(8);
    new DataView(bytes).setInt32(0, count, true);
    new DataView(bytes).setFloat32(4, pan, true);
    return samfd(tags.grainActivity, bytes);
  };
  assert.deepEqual(report(3, -0.5), {kind: 'grains', count: 3, pan: -0.5});
  assert.deepEqual(report(1, 7), {kind: 'grains', count: 1, pan: 1});
  assert.deepEqual(report(2, NaN), {kind: 'grains', count: 2, pan: 0});
  assert.equal(report(0, 0), null);
  assert.equal(report(-4, 0), null);
  assert.equal(samfd(tags.grainActivity, [1, 0, 0, 0]), null);
});

test('a scope window is 1600 left then 1600 right values, all finite', () => {
  const values = Array.from({length: 3200}, (_, i) => (i < 1600 ? i : -i) / 4096);
  values[5] = NaN;
  values[1700] = Infinity;
  values[1701] = -Infinity;
  const message = samfd(tags.scopeData, floats(values));
  assert.equal(message.kind, 'scope');
  assert.equal(message.left.length, 1600);
  assert.equal(message.right.length, 1600);
  assert.equal(message.left[4], 4 / 4096);
  assert.equal(message.left[5], 0);
  assert.equal(message.right[100], 0);
  assert.equal(message.right[101], 0);
  assert.equal(message.right[0], -1600 / 4096);
  assert.equal(samfd(tags.scopeData, floats(values.slice(0, 3199))), null);
});

test('messages of unknown tags, damaged text or odd arguments are ignored', () => {
  for (const msgTag of [3, 5, 7, 8, 14, 99, -2]) assert.equal(samfd(msgTag, [1, 2, 3, 4, 5, 6, 7, 8]), null, msgTag);
  for (const args of [[1, 5, 'AQ='], [1, 5, 42], [1, 5, null], ['1', 5, 'AQ=='], [1.5, 5, 'AQ=='], [undefined]]) {
    assert.equal(messages.decodeAppMessage(...args), null, JSON.stringify(args));
  }
});

test('spectrum packets give 512 magnitudes and 512 phases', () => {
  const packet = new ArrayBuffer(4108);
  const view = new DataView(packet);
  view.setInt32(0, 0, true);
  view.setInt32(4, 1, true);
  for (let k = 0; k < 1024; ++k) view.setFloat32(12 + 4 * k, k < 512 ? k / 512 : -1, true);
  view.setFloat32(12 + 4 * 7, NaN, true);
  const text = b64(packet);
  const spectrum = messages.decodeControlMessage(0, 0, 4108, text);
  assert.equal(spectrum.magnitudes.length, 512);
  assert.equal(spectrum.magnitudes[256], 0.5);
  assert.equal(spectrum.magnitudes[7], 0);
  assert.equal(spectrum.phases[3], -1);
  for (const args of [[1, 0, 4108, text], [0, 2, 4108, text], [0, 0, 4107, text], [0, 0, 4108, text.slice(4)],
    [0, 0, 0, ''], [0, 0, 4108, undefined]]) {
    assert.equal(messages.decodeControlMessage(...args), null, JSON.stringify(args.slice(0, 3)));
  }
});

test('the page\'s own messages', () => {
  assert.deepEqual(messages.setParam(3, 0.25), {msg: 'SPVFUI', paramIdx: 3, value: 0.25});
  assert.deepEqual(messages.beginEdit(3), {msg: 'BPCFUI', paramIdx: 3});
  assert.deepEqual(messages.endEdit(3), {msg: 'EPCFUI', paramIdx: 3});
  assert.deepEqual(messages.appMessage(tags.openSampleDialog), {msg: 'SAMFUI', msgTag: 3, ctrlTag: -1});
  assert.deepEqual(messages.appMessage(tags.sampleData, 'UklGRg=='), {msg: 'SAMFUI', msgTag: 0, ctrlTag: -1, data: 'UklGRg=='});
  const stored = messages.textMessage(tags.storePageState, 'vü');
  assert.equal(stored.msgTag, 5);
  assert.equal(Buffer.from(stored.data, 'base64').toString('utf8'), 'vü');
});
