'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, description} = require('./load_page.js');

const page = loadPage();
const feeds = page.use('feeds');
const params = page.use('params');

test('levels run from -96 dB to -12 dB', () => {
  assert.equal(feeds.dbLevel(0), 0);
  assert.equal(feeds.dbLevel(NaN), 0);
  assert.equal(feeds.dbLevel(Math.pow(10, -96 / 20)), 0);
  assert.ok(Math.abs(feeds.dbLevel(Math.pow(10, -54 / 20)) - 0.5) < 1e-9);
  assert.equal(feeds.dbLevel(1), 1);
});

test('the spectrum rises fast, falls slowly and sinks when packets stop', () => {
  const spectrum = feeds.createSpectrum();
  const loud = new Float32Array(512).fill(1);
  spectrum.receive(loud);
  spectrum.advance(0.03);
  const risen = spectrum.levels[100];
  assert.ok(risen > 0.6 && risen < 0.7, `one attack time: ${risen}`);
  for (let i = 0; i < 10; ++i) spectrum.advance(0.03);
  assert.ok(spectrum.levels[100] > 0.99);
  assert.ok(spectrum.bands.low > 0.99 && spectrum.bands.high > 0.99);
  spectrum.receive(new Float32Array(512));
  spectrum.advance(0.3);
  const fallen = spectrum.levels[100];
  assert.ok(fallen > 0.3 && fallen < 0.4, `one release time: ${fallen}`);
  spectrum.receive(loud);
  spectrum.advance(0.6);  // no packet for longer than half a second
  for (let i = 0; i < 40; ++i) spectrum.advance(0.05);
  assert.ok(spectrum.levels[100] < 0.01, `stale: ${spectrum.levels[100]}`);
});

test('the scope keeps its newest windows first, eight at most', () => {
  const scope = feeds.createScope();
  for (let i = 0; i < 10; ++i) scope.receive(Float32Array.of(i), Float32Array.of(-i));
  assert.equal(scope.trail.length, 8);
  assert.equal(scope.trail[0].left[0], 9);
  assert.equal(scope.trail[7].right[0], -2);
});

test('grains spark a few particles each, which age away', () => {
  let seed = 1;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const grains = feeds.createGrains(random);
  grains.receive(50, 1);
  assert.equal(grains.particles.length, 6);
  assert.ok(grains.particles.every((p) => p.x > 0.8 && p.x < 1.2));
  for (let i = 0; i < 40; ++i) grains.receive(3, 0);
  assert.equal(grains.particles.length, 126);
  for (let i = 0; i < 30; ++i) grains.receive(9, 0);
  assert.equal(grains.particles.length, 160, 'the oldest make room');
  grains.advance(0.5, 1);
  assert.ok(grains.particles.length > 0);
  grains.advance(2, 1);
  assert.equal(grains.particles.length, 0);
});

test('settings hold every parameter\'s value by group and short name', () => {
  const list = params.readDescription(description());
  const values = new Map(list.map((p) => [p.id, p.defaultValue]));
  const settings = feeds.settingsOf(list, (id) => values.get(id));
  assert.deepEqual(Object.keys(settings), ['chord', 'grains', 'output', 'spectrum', 'flow', 'scope', 'background']);
  assert.equal(Object.keys(settings.spectrum).length, 11);
  assert.equal(settings.spectrum.show, true);
  assert.equal(settings.spectrum.hueRotate, false);
  assert.equal(settings.spectrum.hue, 194);
  assert.equal(settings.flow.angle, 20);
  assert.equal(settings.scope.scopePhase, 12);
  assert.equal(settings.background.fade, 0.46);
  assert.equal(settings.chord.filterCutoff, 2000);
  assert.equal(settings.output.mute, false);
});
