'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');

const gestures = loadPage().use('gestures');

test('dragging up or right raises, the fine modifier ten times slower', () => {
  const full = gestures.dragPixels;
  assert.equal(gestures.dragTo(0.5, 0, -full / 4, false), 0.75);
  assert.equal(gestures.dragTo(0.5, full / 4, 0, false), 0.75);
  assert.equal(gestures.dragTo(0.5, 0, full / 4, false), 0.25);
  assert.ok(Math.abs(gestures.dragTo(0.5, 0, -full / 4, true) - 0.525) < 1e-12);
  assert.equal(gestures.dragTo(0.9, 0, -full, false), 1);
  assert.equal(gestures.dragTo(0.1, 0, full, false), 0);
  assert.equal(gestures.dragTo(0.5, 50, 0, false, 100), 1);
});

test('a wheel notch is one step whatever its size; small deltas add up', () => {
  const steps = gestures.createWheelSteps();
  assert.deepEqual([-53, -100, -120, 53, 120].map((d) => steps(d, 0)), [1, 1, 1, -1, -1]);
  assert.equal(steps(-240, 0), 2);
  const touchpad = gestures.createWheelSteps();
  assert.deepEqual([-10, -10, -10, -10, -10, -10].map((d) => touchpad(d, 0)), [0, 0, 0, 0, 1, 0]);
  assert.equal(touchpad(10, 0), 0, 'turning back starts afresh');
  assert.deepEqual([-1, 1, 0, NaN].map((d) => gestures.createWheelSteps()(d, 1)), [1, -1, 0, 0]);
});

test('keys: arrows step, page keys take ten steps, home and end go to the ends', () => {
  const cases = [
    ['ArrowUp', {steps: 1}], ['ArrowRight', {steps: 1}], ['ArrowDown', {steps: -1}], ['ArrowLeft', {steps: -1}],
    ['PageUp', {steps: 10}], ['PageDown', {steps: -10}], ['Home', {to: 0}], ['End', {to: 1}],
    [' ', null], ['Enter', null], ['a', null],
  ];
  for (const [key, action] of cases) assert.deepEqual(gestures.keyAction(key), action, key);
});
