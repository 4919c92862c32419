// Channel 2's scope and grains: the last scope windows drawn as a figure of
// the left signal against the right one a few samples later ("CH2 Scope
// Phase"), so even a mono sample opens into loops, with older windows
// fading behind it; and a spark for each grain, placed by its pan. Gives
// the box it drew in.
'use strict';
orrinvalePage.provide('visualScope', [], function () {
  // Every 4th sample: 400 points per window are as smooth as 1600 here;
  // the fading older windows take every 16th.
  const stride = 4;
  const olderStride = 16;
  const maxWindows = 6;

  function create() {
    return {
      draw(ctx, frame) {
        const ch2 = frame.settings.scope;
        if (!ch2 || !ch2.show) return;
        const {w, h, px, t} = frame;
        const size = Math.min(w, h) * 0.3 * ch2.size;
        const turn = t * ch2.motion * 0.15;
        const cos = Math.cos(turn);
        const sin = Math.sin(turn);
        const cx = w / 2;
        const cy = h / 2;
        const phase = Math.max(0, Math.round(ch2.scopePhase));
        const windows = Math.min(frame.scope.trail.length, Math.max(1, Math.round(ch2.scopeTrail * maxWindows / 3)));
        ctx.globalCompositeOperation = 'lighter';
        ctx.lineJoin = 'round';
        ctx.lineWidth = Math.max(0.5, ch2.lineWidth * 1.2 * px);
        let x0 = Infinity;
        let y0 = Infinity;
        let x1 = -Infinity;
        let y1 = -Infinity;
        for (let j = windows - 1; j >= 0; --j) {
          const {left, right} = frame.scope.trail[j];
          const n = left.length;
          ctx.beginPath();
          const step = j === 0 ? stride : olderStride;
          for (let i = 0; i + phase < n; i += step) {
            const a = left[i];
            const b = right[i + phase];
            // Side to side across, sum up and down, then turned by the motion.
            const x = 2 * (a - b) * ch2.spread;
            const y = a + b;
            const sx = cx + size * (x * cos - y * sin);
            const sy = cy - size * (x * sin + y * cos);
            if (i === 0) ctx.moveTo(sx, sy);
            else ctx.lineTo(sx, sy);
            x0 = Math.min(x0, sx);
            y0 = Math.min(y0, sy);
            x1 = Math.max(x1, sx);
            y1 = Math.max(y1, sy);
          }
          const alpha = Math.min(1, 0.75 * ch2.brightness * Math.pow(0.62, j));
          ctx.strokeStyle = `hsla(${ch2.hue.toFixed(1)}, 85%, ${j === 0 ? 68 : 55}%, ${alpha.toFixed(3)})`;
          ctx.stroke();
        }
        const half = ctx.lineWidth / 2;
        const drawn = {x0: x0 - half, y0: y0 - half, x1: x1 + half, y1: y1 + half};
        const particles = frame.grains.particles;
        if (particles.length === 0) return drawn;
        // Young sparks bright and large, older ones dimmer: two batches.
        const hue = ((ch2.hue + 18) % 360).toFixed(1);
        for (const young of [true, false]) {
          ctx.beginPath();
          for (const p of particles) {
            const life = 1 - p.age / p.life;
            if ((life > 0.5) !== young) continue;
            const r = (0.6 + 1.8 * life) * Math.max(0.5, ch2.size) * px;
            const x = cx + p.x * w * 0.3 * ch2.spread;
            const y = cy + p.y * h * 0.22;
            ctx.moveTo(x + r, y);
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            drawn.x0 = Math.min(drawn.x0, x - r);
            drawn.y0 = Math.min(drawn.y0, y - r);
            drawn.x1 = Math.max(drawn.x1, x + r);
            drawn.y1 = Math.max(drawn.y1, y + r);
          }
          const alpha = Math.min(1, (young ? 0.7 : 0.3) * ch2.brightness);
          ctx.fillStyle = `hsla(${hue}, 95%, 72%, ${alpha.toFixed(3)})`;
          ctx.fill();
        }
        return drawn;
      },
    };
  }

  return {create};
});
