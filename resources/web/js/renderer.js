// Draws the scene at most 30 times a second while the page is visible, in
// two parts. The ground (the nebula and channel 1's flow) covers the whole
// scene and moves slowly: it is painted on a canvas of its own 10 times a
// second and laid over the scene only then. The centre (the spiral, the
// scope and its grains) moves fast over a part of the scene: every frame
// fades the box it drew in towards the ground ("Background Fade", which
// makes its trails) and draws it again. The browser repaints, copies and
// shows only the area a frame drew on, and that, not the drawing, is most
// of a frame's cost; so a frame between ground frames costs the centre's
// box, not the whole scene. The canvas holds at most a fixed number of
// pixels, so a large or dense display costs no more than a medium one; the
// browser stretches it.
'use strict';
orrinvalePage.provide('renderer', ['faultLog'], function (faultLog) {
  const maxPixels = 640 * 1024;
  const maxFrameSeconds = 0.1;
  const frameSeconds = 1 / 30;
  const groundSeconds = 1 / 10;
  // A ground frame that comes a little early still counts, so every third
  // frame lays one.
  const earlySeconds = 0.004;
  const statsWindow = 120;
  // The centre's box shrinks once what it drew in the last second fits in
  // half of it; until then it keeps fading all its trails.
  const shrinkFrames = 30;
  const shrinkShare = 0.5;

  function unite(a, b) {
    if (!a) return b;
    if (!b) return a;
    return {x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1)};
  }

  function area(box) {
    return box ? (box.x1 - box.x0) * (box.y1 - box.y0) : 0;
  }

  // Whole pixels inside the scene, with room for the edges' smoothing.
  function clip(box, w, h, margin) {
    if (!box || !(box.x1 >= box.x0 && box.y1 >= box.y0)) return null;
    const x0 = Math.max(0, Math.floor(box.x0 - margin));
    const y0 = Math.max(0, Math.floor(box.y0 - margin));
    const x1 = Math.min(w, Math.ceil(box.x1 + margin));
    const y1 = Math.min(h, Math.ceil(box.y1 + margin));
    return x1 > x0 && y1 > y0 ? {x0, y0, x1, y1} : null;
  }

  function create({canvas, ground, centre, feeds, settings}) {
    const ctx = canvas.getContext('2d', {alpha: false});
    const groundCanvas = document.createElement('canvas');
    const groundCtx = groundCanvas.getContext('2d', {alpha: false});
    const layers = [...ground, ...centre];
    let width = 0;
    let height = 0;
    let scale = 1;
    let running = false;
    let timer = 0;
    let due = 0;
    let last = 0;
    let time = 0;
    let first = true;
    let sinceGround = 0;
    // Where the centre's trails may be, and what the recent frames drew.
    let trails = null;
    const recent = [];
    const stats = {
      frames: 0, groundFrames: 0, firstFrameMs: null, scriptMs: [], hiddenPauses: 0, layerMs: layers.map(() => 0),
    };

    function fit() {
      const rect = canvas.getBoundingClientRect();
      const cssWidth = Math.max(1, rect.width);
      const cssHeight = Math.max(1, rect.height);
      const dpr = window.devicePixelRatio || 1;
      scale = Math.min(dpr, Math.sqrt(maxPixels / (cssWidth * cssHeight)));
      const w = Math.max(1, Math.round(cssWidth * scale));
      const h = Math.max(1, Math.round(cssHeight * scale));
      if (w !== width || h !== height) {
        canvas.width = groundCanvas.width = width = w;
        canvas.height = groundCanvas.height = height = h;
        first = true;
      }
    }

    // Each layer's drawing, timed; a layer that fails leaves the others
    // drawing. Gives the box the layers drew in.
    function drawLayers(list, offset, target, picture) {
      let drawn = null;
      list.forEach((layer, i) => {
        const layerStarted = performance.now();
        faultLog.guard('frame', () => {
          drawn = unite(drawn, layer.draw(target, picture) || null);
        });
        stats.layerMs[offset + i] += performance.now() - layerStarted;
      });
      return drawn;
    }

    function layGround(box, alpha) {
      const w = box.x1 - box.x0;
      const h = box.y1 - box.y0;
      ctx.globalAlpha = alpha;
      ctx.drawImage(groundCanvas, box.x0, box.y0, w, h, box.x0, box.y0, w, h);
      ctx.globalAlpha = 1;
    }

    // The new ground whole around the trails and faded in under them, so
    // they go on.
    function layNewGround(cover) {
      if (!trails) {
        layGround({x0: 0, y0: 0, x1: width, y1: height}, 1);
        return;
      }
      const {x0, y0, x1, y1} = trails;
      const around = [
        {x0: 0, y0: 0, x1: width, y1: y0}, {x0: 0, y0: y1, x1: width, y1: height},
        {x0: 0, y0, x1: x0, y1}, {x0: x1, y0, x1: width, y1},
      ];
      for (const box of around) if (area(box) > 0) layGround(box, 1);
      layGround(trails, cover);
    }

    // Frames come from a timer, not from the display's: waiting for every
    // display frame and drawing every other one costs the browser a
    // rendering pass for each, a quarter of the page's cost.
    function tick() {
      if (!running) return;
      const now = performance.now();
      // Asked first, so nothing thrown below can stop the drawing; a late
      // frame moves the next ones on rather than hurrying them.
      due += frameSeconds * 1000;
      if (due <= now) due = now + frameSeconds * 1000;
      timer = setTimeout(tick, due - now);
      frame(now);
    }

    function frame(now) {
      const started = performance.now();
      const dt = last ? Math.min(maxFrameSeconds, Math.max(0, (now - last) / 1000)) : frameSeconds;
      last = now;
      time += dt;
      sinceGround += dt;
      const current = settings();
      feeds.spectrum.advance(dt);
      feeds.grains.advance(dt, current.scope ? current.scope.motion : 1);
      const picture = {
        w: width, h: height, px: scale, t: time, dt, settings: current,
        spectrum: feeds.spectrum, scope: feeds.scope, grains: feeds.grains,
      };
      if (first) {
        trails = null;
        recent.length = 0;
      }
      // Frame-rate independent: a fade of f covers f of the last frame
      // every 60th of a second.
      const fade = current.background ? Math.max(0, Math.min(1, current.background.fade)) : 1;
      let cover = 1 - Math.pow(1 - fade, dt * 60);
      const lastSecond = recent.reduce(unite, null);
      if (recent.length === shrinkFrames && area(lastSecond) < shrinkShare * area(trails)) {
        // Ends the trails where nothing is drawn any more.
        cover = 1;
      }
      ctx.globalCompositeOperation = 'source-over';
      if (first || sinceGround >= groundSeconds - earlySeconds) {
        drawLayers(ground, 0, groundCtx, {...picture, dt: sinceGround});
        sinceGround = 0;
        layNewGround(cover);
        ++stats.groundFrames;
      } else if (trails) {
        layGround(trails, cover);
      }
      // Laid whole, the ground leaves no trails.
      if (cover === 1) trails = null;
      const drawn = clip(drawLayers(centre, ground.length, ctx, picture), width, height, 2 * scale);
      recent.push(drawn);
      if (recent.length > shrinkFrames) recent.shift();
      trails = unite(trails, drawn);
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
      due = performance.now();
      timer = setTimeout(tick, 0);
    }

    function stop() {
      running = false;
      clearTimeout(timer);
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
      // Frames drawn (and how many of them laid a new ground), when the
      // first was (ms since the page started), the script time of the
      // recent frames and the box the centre's trails cover.
      stats() {
        const recentMs = stats.scriptMs;
        const mean = recentMs.length ? recentMs.reduce((a, b) => a + b, 0) / recentMs.length : 0;
        return {
          frames: stats.frames, groundFrames: stats.groundFrames, firstFrameMs: stats.firstFrameMs, running,
          hiddenPauses: stats.hiddenPauses, meanScriptMs: mean, maxScriptMs: recentMs.length ? Math.max(...recentMs) : 0,
          meanLayerMs: stats.layerMs.map((ms) => (stats.frames ? ms / stats.frames : 0)),
          canvasWidth: width, canvasHeight: height, trails,
        };
      },
    };
  }

  return {create};
});
