// Channel 1's flow: streaks of light drifting across the scene at an angle,
// as many and as bright as channel 1 is loud, hurried by its movement and
// swaying with undulation and turbulence.
'use strict';
orrinvalePage.provide('visualFlow', [], function () {
  const maxStreaks = 120;
  const baseStreaks = 60;
  // Each streak's lane, start, speed and sway, fixed once so the flow is
  // steady from frame to frame.
  function seeds(random) {
    return Array.from({length: maxStreaks}, () => ({
      lane: random() * 2 - 1, start: random(), speed: 0.55 + random() * 0.9, sway: random() * 2 * Math.PI,
      shade: Math.floor(random() * 3),
    }));
  }

  function create(random = Math.random) {
    const streaks = seeds(random);
    let travel = 0;

    return {
      draw(ctx, frame) {
        const flow = frame.settings.flow;
        if (!flow || !flow.show) return;
        const chord = frame.settings.chord || {};
        const muted = frame.settings.output && frame.settings.output.mute;
        const loudness = (chord.volume || 0) / 100;
        const movement = (chord.movement || 0) / 100;
        const low = frame.spectrum.bands.low;
        const intensity = flow.brightness * (0.18 + 0.82 * loudness) * (muted ? 0.3 : 1) * (0.7 + 0.6 * low);
        if (intensity <= 0.001) return;
        const {w, h, px, t} = frame;
        travel += frame.dt * flow.speed * (0.04 + 0.08 * movement);
        const angle = (-flow.angle * Math.PI) / 180;
        const ux = Math.cos(angle);
        const uy = Math.sin(angle);
        const diagonal = Math.hypot(w, h);
        const length = flow.streak * 0.05 * diagonal;
        const count = Math.min(maxStreaks, Math.round(baseStreaks * flow.density));
        const spread = 0.5 * diagonal * flow.width;
        const shades = [0, 14, -12].map((shift) => (flow.hue + shift + 8 * (chord.chord || 0) + 360) % 360);
        ctx.globalCompositeOperation = 'lighter';
        ctx.lineCap = 'round';
        ctx.lineWidth = Math.max(0.5, (0.8 + 1.6 * flow.width) * px);
        for (let shade = 0; shade < shades.length; ++shade) {
          ctx.beginPath();
          for (let i = 0; i < count; ++i) {
            const s = streaks[i];
            if (s.shade !== shade) continue;
            const along = ((s.start + travel * s.speed) % 1) * 1.3 - 0.65;
            const sway = flow.undulate * Math.sin(along * 6 + t * (0.6 + movement) + s.sway) * h * 0.35 +
                flow.turbulence * Math.sin(t * 7.3 * s.speed + s.sway * 3) * h * 0.3;
            const across = s.lane * spread + sway;
            const x = w / 2 + along * diagonal * ux - across * uy;
            const y = h / 2 + along * diagonal * uy + across * ux;
            ctx.moveTo(x, y);
            ctx.lineTo(x - ux * length * s.speed, y - uy * length * s.speed);
          }
          const alpha = Math.min(1, 0.4 * intensity);
          ctx.strokeStyle = `hsla(${shades[shade].toFixed(1)}, 75%, 62%, ${alpha.toFixed(3)})`;
          ctx.stroke();
        }
      },
    };
  }

  return {create};
});
