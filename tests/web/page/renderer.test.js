'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');
const {recordingContext, settingsMaker} = require('./drawing_fixtures.js');

// The page's surroundings: a clock and timers the test moves by hand.
let clock = 0;
let timers = [];
globalThis.document = {
  hidden: false,
  addEventListener() {},
  createElement: () => ({width: 0, height: 0, getContext: recordingContext}),
};
globalThis.window = {devicePixelRatio: 1, addEventListener() {}};
globalThis.ResizeObserver = class { observe() {} };
Object.defineProperty(globalThis, 'performance', {value: {now: () => clock}, configurable: true});
globalThis.setTimeout = (fn, ms) => timers.push({fn, at: clock + ms});
globalThis.clearTimeout = () => { timers = []; };

const page = loadPage();
const feeds = page.use('feeds');
const settingsWith = settingsMaker(page);

// Every visualizer at its defaults with sound, 800 x 450, drawn for a
// second, with the parameters given and after half of it those given
// later; gives each frame's drawing and the renderer's figures after it.
function drawSecond(changes, later = changes, seconds = 1) {
  const scene = recordingContext();
  const canvas = {width: 0, height: 0, getContext: () => scene, getBoundingClientRect: () => ({width: 800, height: 450})};
  const spectrum = feeds.createSpectrum();
  const scope = feeds.createScope();
  const grains = feeds.createGrains();
  const first = settingsWith(changes);
  const then = settingsWith(later);
  const renderer = page.use('renderer').create({
    canvas, feeds: {spectrum, scope, grains}, settings: () => (clock < 500 ? first : then),
    ground: [page.use('visualNebula').create(), page.use('visualFlow').create()],
    centre: [page.use('visualScope').create(), page.use('visualSpiral').create()],
  });
  const wave = Float32Array.from({length: 1600}, (_, i) => 0.4 * Math.sin(i / 20));
  const frames = [];
  clock = 0;
  timers = [];
  renderer.start();
  while (clock < 1000 * seconds) {
    timers.sort((a, b) => a.at - b.at);
    const next = timers.shift();
    clock = Math.max(clock, next.at);
    spectrum.receive(new Float32Array(512).fill(0.1));
    scope.receive(wave, wave);
    grains.receive(4, 0.3);
    const before = renderer.stats();
    scene.images.length = 0;
    scene.points.length = 0;
    next.fn();
    const after = renderer.stats();
    if (after.frames > before.frames) {
      frames.push({images: [...scene.images], points: [...scene.points], ground: after.groundFrames > before.groundFrames,
        trails: after.trails});
    }
  }
  renderer.stop();
  return {frames, stats: renderer.stats()};
}

function area(box) {
  return (box.x1 - box.x0) * (box.y1 - box.y0);
}

function inside(box, outer) {
  return box.x0 >= outer.x0 && box.y0 >= outer.y0 && box.x1 <= outer.x1 && box.y1 <= outer.y1;
}

test('the centre draws 30 times a second and the ground, which covers the whole scene, 10 times', () => {
  const {frames, stats} = drawSecond();
  assert.ok(stats.frames >= 29 && stats.frames <= 31, `${stats.frames} frames`);
  assert.ok(stats.groundFrames >= 9 && stats.groundFrames <= 11, `${stats.groundFrames} ground frames`);
  for (const frame of frames.filter((f) => f.ground)) {
    const laid = frame.images.filter((image) => image.alpha === 1).reduce((sum, image) => sum + area(image), 0);
    const faded = frame.images.filter((image) => image.alpha < 1).reduce((sum, image) => sum + area(image), 0);
    assert.equal(laid + faded, 800 * 450, 'a ground frame lays the whole scene once');
  }
});

test('between ground frames a frame draws only within the box the centre covers', () => {
  const {frames} = drawSecond();
  const between = frames.filter((f) => !f.ground).slice(2);
  assert.ok(between.length > 10);
  for (const {images, points, trails} of between) {
    assert.ok(area(trails) < 0.7 * 800 * 450, `the centre's box ${JSON.stringify(trails)} is most of the scene`);
    for (const image of images) assert.ok(inside(image, trails), `${JSON.stringify(image)} outside the centre`);
    for (const [x, y] of points) assert.ok(inside({x0: x, y0: y, x1: x, y1: y}, trails), `${x}, ${y} outside the centre`);
  }
});

test('the centre fades towards the ground by Background Fade, whatever the frame rate', () => {
  const cases = [[1, 1], [0.46, 1 - Math.pow(0.54, 2)], [0.1, 1 - Math.pow(0.9, 2)]];
  for (const [fade, cover] of cases) {
    const {frames} = drawSecond({'Background Fade': fade});
    const faded = frames.filter((f) => !f.ground).slice(2).map((f) => f.images[0].alpha);
    for (const alpha of faded) assert.ok(Math.abs(alpha - cover) < 1e-6, `fade ${fade}: ${alpha} for ${cover}`);
  }
});

test('a centre that shrinks ends its trails where it no longer draws', () => {
  const {frames} = drawSecond({}, {'CH2 Show': 0, 'Spectrum Show': 0}, 2);
  const shown = frames.find((f) => f.trails && area(f.trails) > 0);
  assert.ok(shown, 'the centre drew');
  const ended = frames.findIndex((f) => f.trails === null && f.images.some((image) => inside(shown.trails, image) && image.alpha === 1));
  assert.ok(ended > 0, 'the ground was laid whole over the old trails');
  assert.ok(frames.slice(ended + 1).every((f) => f.ground || f.images.length === 0), 'nothing left to fade');
});
