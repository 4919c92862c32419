// Draws the scene at most 30 times a second while the page is visible:
// the feeds move on by the time passed and each visualizer paints its
// layer. Every drawn frame is repainted, copied and shown whole (the trails
// fade the whole scene), which costs far more than the drawing itself; the
// scene's slow drifts and turns stay smooth at 30 frames. The canvas holds at
// most a fixed number of pixels, so a large or dense display costs no more
// than a medium one; the browser stretches it.
'use strict';
orrinvalePage.provide('renderer', ['faultLog'], function (faultLog) {
  const maxPixels = 640 * 1024;
  const maxFrameSeconds = 0.1;
  const frameSeconds = 1 / 30;
  // A display frame that comes a little early still counts, so a 60 Hz
  // display draws every other one.
  const earlySeconds = 0.004;
  const statsWindow = 120;

  function create({canvas, layers, feeds, settings}) {
    const ctx = canvas.getContext('2d', {alpha: false});
    let width = 0;
    let height = 0;
    let scale = 1;
    let running = false;
    let pending = 0;
    let last = 0;
    let time = 0;
    let first = true;
    const stats = {frames: 0, firstFrameMs: null, scriptMs: [], hiddenPauses: 0, layerMs: layers.map(() => 0)};

    function fit() {
      const rect = canvas.getBoundingClientRect();
      const cssWidth = Math.max(1, rect.width);
      const cssHeight = Math.max(1, rect.height);
      const dpr = window.devicePixelRatio || 1;
      scale = Math.min(dpr, Math.sqrt(maxPixels / (cssWidth * cssHeight)));
      const w = Math.max(1, Math.round(cssWidth * scale));
      const h = Math.max(1, Math.round(cssHeight * scale));
      if (w !== width || h !== height) {
        canvas.width = width = w;
        canvas.height = height = h;
        first = true;
      }
    }

    function frame(now) {
      if (!running) return;
      // Asked first, so nothing thrown below can stop the drawing.
      pending = requestAnimationFrame(frame);
      if (last && (now - last) / 1000 < frameSeconds - earlySeconds) return;
      const started = performance.now();
      const dt = last ? Math.min(maxFrameSeconds, Math.max(0, (now - last) / 1000)) : frameSeconds;
      last = now;
      time += dt;
      const current = settings();
      feeds.spectrum.advance(dt);
      feeds.grains.advance(dt, current.scope ? current.scope.motion : 1);
      const picture = {
        w: width, h: height, px: scale, t: time, dt, first, settings: current,
        spectrum: feeds.spectrum, scope: feeds.scope, grains: feeds.grains,
      };
      // A layer that fails leaves the others drawing.
      layers.forEach((layer, i) => {
        const layerStarted = performance.now();
        faultLog.guard('frame', () => layer.draw(ctx, picture));
        stats.layerMs[i] += performance.now() - layerStarted;
      });
      first = false;
      ++stats.frames;
      if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
      stats.scriptMs.push(performance.now() - started);
      if (stats.scriptMs.length > statsWindow) stats.scriptMs.shift();
    }

    function start() {
      if (running || document.hidden) return;
      running = true;
      last = 0;
      pending = requestAnimationFrame(frame);
    }

    function stop() {
      running = false;
      cancelAnimationFrame(pending);
    }

    document.addEventListener('visibilitychange', () => {
      if (document.hidden) {
        ++stats.hiddenPauses;
        stop();
      } else {
        start();
      }
    });
    new ResizeObserver(fit).observe(canvas);
    fit();

    return {
      start,
      stop,
      // Frames drawn, when the first was (ms since the page started) and
      // the script time of the recent frames.
      stats() {
        const recent = stats.scriptMs;
        const mean = recent.length ? recent.reduce((a, b) => a + b, 0) / recent.length : 0;
        return {
          frames: stats.frames, firstFrameMs: stats.firstFrameMs, running, hiddenPauses: stats.hiddenPauses,
          meanScriptMs: mean, maxScriptMs: recent.length ? Math.max(...recent) : 0,
          meanLayerMs: stats.layerMs.map((ms) => (stats.frames ? ms / stats.frames : 0)),
          canvasWidth: width, canvasHeight: height,
        };
      },
    };
  }

  return {create};
});
