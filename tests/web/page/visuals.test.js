'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');
const {recordingContext, settingsMaker} = require('./drawing_fixtures.js');

globalThis.document = {
  createElement: () => {
    const context = recordingContext();
    return {width: 0, height: 0, getContext: () => context, context};
  },
};

const page = loadPage();
const feeds = page.use('feeds');
const settingsWith = settingsMaker(page);

// A frame with sound: a loud spectrum, a scope window and some grains.
function frameWith(settings, {silent = false} = {}) {
  const spectrum = feeds.createSpectrum();
  const scope = feeds.createScope();
  const grains = feeds.createGrains();
  if (!silent) {
    spectrum.receive(new Float32Array(512).fill(0.1));
    spectrum.advance(0.5);
    const wave = Float32Array.from({length: 1600}, (_, i) => 0.5 * Math.sin(i / 20));
    scope.receive(wave, wave);
    grains.receive(4, 0.3);
  }
  return {w: 800, h: 450, px: 1, t: 1, dt: 1 / 60, first: false, settings, spectrum, scope, grains};
}

function draw(layerName, frame) {
  const ctx = recordingContext();
  page.use(layerName).create().draw(ctx, frame);
  return ctx;
}

function alphaOf(style) {
  const match = /hsla\([^)]*,\s*([0-9.]+)\)$/.exec(style);
  return match ? Number(match[1]) : 1;
}

function extent(points, cx, cy) {
  return Math.max(...points.map(([x, y]) => Math.hypot(x - cx, y - cy)));
}

test('each visualizer draws while shown and nothing once its show switch is off', () => {
  const cases = [['visualSpiral', 'Spectrum Show'], ['visualFlow', 'CH1 Flow Show'], ['visualScope', 'CH2 Show']];
  for (const [layer, show] of cases) {
    const on = draw(layer, frameWith(settingsWith({'Volume': 60})));
    assert.ok(on.strokes.length > 0, `${layer} draws`);
    const off = draw(layer, frameWith(settingsWith({'Volume': 60, [show]: 0})));
    assert.equal(off.strokes.length + off.fills.length, 0, `${layer} hidden`);
  }
});

test('brightness and size act on the very next frame', () => {
  const dim = draw('visualSpiral', frameWith(settingsWith({'Spectrum Brightness': 0})));
  assert.ok(dim.strokes.every((s) => alphaOf(s.style) === 0), 'brightness 0 draws nothing visible');
  const small = draw('visualSpiral', frameWith(settingsWith({'Spectrum Size': 0.5})));
  const large = draw('visualSpiral', frameWith(settingsWith({'Spectrum Size': 2})));
  assert.ok(extent(large.points, 400, 225) > 3 * extent(small.points, 400, 225));
  const thin = draw('visualScope', frameWith(settingsWith({'CH2 Line Width': 0.5})));
  const thick = draw('visualScope', frameWith(settingsWith({'CH2 Line Width': 4})));
  assert.ok(thick.strokes[0].width > 4 * thin.strokes[0].width);
  const bright = draw('visualFlow', frameWith(settingsWith({'Volume': 100, 'CH1 Flow Brightness': 2})));
  const faint = draw('visualFlow', frameWith(settingsWith({'Volume': 100, 'CH1 Flow Brightness': 0.5})));
  assert.ok(alphaOf(bright.strokes[0].style) > alphaOf(faint.strokes[0].style));
});

test('the nebula lays the whole ground, whatever the fade of the trails above it', () => {
  for (const fade of [1, 0.1]) {
    const ground = recordingContext();
    page.use('visualNebula').create().draw(ground, frameWith(settingsWith({'Background Fade': fade})));
    assert.deepEqual(ground.images.map((image) => image.alpha), [1], `fade ${fade}`);
  }
});

test('no data yet, silence or no parameters at all draw without failing', () => {
  for (const layer of ['visualNebula', 'visualFlow', 'visualScope', 'visualSpiral']) {
    assert.doesNotThrow(() => draw(layer, frameWith(settingsWith(), {silent: true})), layer);
    assert.doesNotThrow(() => draw(layer, frameWith({}, {silent: true})), `${layer} before the description`);
    assert.doesNotThrow(() => draw(layer, frameWith(settingsWith({'CH2 Size': 0.2, 'Spectrum Size': 0}))), layer);
  }
});
