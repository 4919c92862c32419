// How pointer, wheel and keys move a control: pure arithmetic on positions,
// kept apart from the elements so it can be checked on its own.
'use strict';
orrinvalePage.provide('gestures', [], function () {
  // A drag across this many pixels sweeps the whole range; the fine
  // modifier makes it ten times as long.
  const dragPixels = 220;
  const fineFactor = 0.1;
  // A wheel event of at least this many pixels (or a line) is a mouse's
  // notch and moves one step (a notch is 53 to 120 pixels, by system);
  // smaller deltas, as touchpads send them, add up to one step per this
  // many pixels.
  const notchPixels = 50;
  const pageStep = 10;

  function clamp01(n) {
    return n < 0 ? 0 : n > 1 ? 1 : n;
  }

  // The unsnapped position after a pointer moved dx right and dy down from
  // `start`; up and right raise it. Called for each move, so the fine
  // modifier can come and go within one drag.
  function dragTo(start, dx, dy, fine, pixels = dragPixels) {
    return clamp01(start + ((dx - dy) / pixels) * (fine ? fineFactor : 1));
  }

  // Turns wheel deltas into whole steps (positive: up, away from the user).
  function createWheelSteps() {
    let travel = 0;
    return function steps(deltaY, deltaMode) {
      const pixels = deltaMode === 1 ? deltaY * notchPixels : deltaMode === 2 ? deltaY * notchPixels * pageStep : deltaY;
      if (!Number.isFinite(pixels) || pixels === 0) return 0;
      if (Math.abs(pixels) >= notchPixels) {
        travel = 0;
        return -Math.sign(pixels) * Math.max(1, Math.round(Math.abs(pixels) / (2 * notchPixels)));
      }
      // A change of direction starts afresh.
      if (Math.sign(pixels) !== Math.sign(travel)) travel = 0;
      travel += pixels;
      const whole = Math.trunc(travel / notchPixels);
      travel -= whole * notchPixels;
      return whole === 0 ? 0 : -whole;
    };
  }

  // What a key does to a control: {steps} to move, {to} to jump to an end,
  // null for keys the control leaves alone.
  function keyAction(key) {
    switch (key) {
      case 'ArrowUp':
      case 'ArrowRight':
        return {steps: 1};
      case 'ArrowDown':
      case 'ArrowLeft':
        return {steps: -1};
      case 'PageUp':
        return {steps: pageStep};
      case 'PageDown':
        return {steps: -pageStep};
      case 'Home':
        return {to: 0};
      case 'End':
        return {to: 1};
      default:
        return null;
    }
  }

  return {dragTo, createWheelSteps, keyAction, dragPixels};
});
