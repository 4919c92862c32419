// The spectrum spiral: the output's spectrum laid along a spiral from the
// lowest bin near its centre to the highest at its rim, in even steps of
// pitch; each point throws a ray outwards as long as its level, over a
// faint line that traces the spiral's course. Gives the box it drew in.
'use strict';
orrinvalePage.provide('visualSpiral', [], function () {
  const points = 240;
  const colourBands = 6;
  const strengths = 4;
  const bins = 512;

  // Each point's place on the bin axis, evenly in log frequency from bin 1
  // to the last. Low points fall between bins and read them interpolated;
  // high points cover several bins and take the loudest.
  const from = new Float32Array(points);
  const to = new Float32Array(points);
  for (let j = 0; j < points; ++j) {
    from[j] = Math.pow(bins - 1, j / points);
    to[j] = Math.pow(bins - 1, (j + 1) / points);
  }

  function levelAt(levels, j) {
    const a = from[j];
    const b = Math.min(bins - 1, to[j]);
    if (b - a < 1) {
      const k = Math.floor(a);
      const t = a - k;
      return levels[k] * (1 - t) + levels[Math.min(bins - 1, k + 1)] * t;
    }
    let level = 0;
    for (let k = Math.ceil(a); k <= b; ++k) level = Math.max(level, levels[k]);
    return level;
  }

  function create() {
    let turn = 0;
    let hueDrift = 0;
    const pointLevels = new Float32Array(points);
    const cosines = new Float32Array(points);
    const sines = new Float32Array(points);
    const radii = new Float32Array(points);

    return {
      draw(ctx, frame) {
        const s = frame.settings.spectrum;
        if (!s || !s.show) return;
        const {w, h, px} = frame;
        for (let j = 0; j < points; ++j) pointLevels[j] = levelAt(frame.spectrum.levels, j);
        turn += frame.dt * s.spin * 0.25;
        if (s.hueRotate) hueDrift = (hueDrift + frame.dt * s.hueSpeed * 12) % 360;
        const cx = w / 2 + s.x * w * 0.4;
        const cy = h / 2 - s.y * h * 0.4;
        const rim = Math.min(w, h) * 0.42 * s.size;
        const inner = Math.min(rim * 0.9, rim * 0.2 * s.inner);
        const sweep = s.turns * 2 * Math.PI;
        const ray = rim * 0.3;
        // Each point's direction and radius on the spiral, once a frame.
        for (let j = 0; j < points; ++j) {
          const u = j / (points - 1);
          const angle = turn + u * sweep;
          cosines[j] = Math.cos(angle);
          sines[j] = Math.sin(angle);
          radii[j] = inner + (rim - inner) * u;
        }
        ctx.globalCompositeOperation = 'source-over';
        ctx.lineCap = 'round';
        ctx.lineJoin = 'round';
        // The box drawn in: the course and the tips of the rays.
        let x0 = Infinity;
        let y0 = Infinity;
        let x1 = -Infinity;
        let y1 = -Infinity;
        ctx.beginPath();
        for (let j = 0; j < points; ++j) {
          const x = cx + radii[j] * cosines[j];
          const y = cy + radii[j] * sines[j];
          if (j === 0) ctx.moveTo(x, y);
          else ctx.lineTo(x, y);
          x0 = Math.min(x0, x);
          y0 = Math.min(y0, y);
          x1 = Math.max(x1, x);
          y1 = Math.max(y1, y);
        }
        ctx.strokeStyle = `hsla(${((s.hue + hueDrift) % 360).toFixed(1)}, 60%, 60%, ${Math.min(1, 0.22 * s.brightness).toFixed(3)})`;
        ctx.lineWidth = Math.max(0.5, px);
        ctx.stroke();

        // Rays in batches of one colour and one of a few strengths: a
        // stroke per batch instead of one per ray.
        const perBand = points / colourBands;
        for (let band = 0; band < colourBands; ++band) {
          const hue = ((s.hue + hueDrift + (band / colourBands) * 110) % 360).toFixed(1);
          for (let strength = 0; strength < strengths; ++strength) {
            ctx.beginPath();
            let any = false;
            for (let j = band * perBand; j < (band + 1) * perBand; ++j) {
              const level = pointLevels[j];
              if (level < 0.02 || Math.min(strengths - 1, Math.floor(level * strengths)) !== strength) continue;
              const r = radii[j];
              const reach = r + ray * level * level;
              const x = cx + reach * cosines[j];
              const y = cy + reach * sines[j];
              ctx.moveTo(cx + r * cosines[j], cy + r * sines[j]);
              ctx.lineTo(x, y);
              x0 = Math.min(x0, x);
              y0 = Math.min(y0, y);
              x1 = Math.max(x1, x);
              y1 = Math.max(y1, y);
              any = true;
            }
            if (!any) continue;
            const lift = (strength + 0.5) / strengths;
            ctx.strokeStyle = `hsla(${hue}, 85%, ${(50 + 22 * lift).toFixed(1)}%, ${Math.min(1, s.brightness * (0.2 + 0.6 * lift)).toFixed(3)})`;
            ctx.lineWidth = Math.max(0.6, (0.8 + 1.4 * lift) * px);
            ctx.stroke();
          }
        }
        const half = 1.1 * px;
        return {x0: x0 - half, y0: y0 - half, x1: x1 + half, y1: y1 + half};
      },
    };
  }

  return {create};
});
