// The background: a dark ground lit by a slowly drifting nebula that swells
// with the low end of the spectrum. It is painted small and stretched over
// the scene, where each frame lays it over the last one; how much of the
// last frame stays behind ("Background Fade") makes the trails of the
// other visualizers.
'use strict';
orrinvalePage.provide('visualNebula', [], function () {
  const width = 96;
  const height = 54;
  // Repainting the picture this often is enough for its slow drift.
  const repaintSeconds = 1 / 12;
  const clouds = [
    {hueShift: 0, orbit: 0.23, speed: 0.031, phase: 0.0, radius: 0.75},
    {hueShift: 40, orbit: 0.31, speed: -0.022, phase: 2.1, radius: 0.6},
    {hueShift: -35, orbit: 0.18, speed: 0.017, phase: 4.0, radius: 0.85},
    {hueShift: 160, orbit: 0.36, speed: 0.012, phase: 5.3, radius: 0.5},
  ];

  // Before the parameters are known: the plain ground, no trails.
  const bare = {level: 1, fade: 1, nebulaShow: false, nebulaBrightness: 0};

  function create() {
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    const ctx = picture.getContext('2d');
    // The small picture stretched once to the scene's size per repaint, so
    // each frame lays it over the scene without stretching it again.
    const stretched = document.createElement('canvas');
    const stretchedCtx = stretched.getContext('2d', {alpha: false});
    let sinceRepaint = Infinity;

    function paint(frame) {
      const background = frame.settings.background || bare;
      const hue = frame.settings.spectrum ? frame.settings.spectrum.hue : 0;
      const level = background.level;
      const bands = frame.spectrum.bands;
      ctx.globalCompositeOperation = 'source-over';
      const ground = ctx.createLinearGradient(0, 0, 0, height);
      ground.addColorStop(0, `hsl(230, 40%, ${(3 + 4 * level).toFixed(2)}%)`);
      ground.addColorStop(1, `hsl(250, 35%, ${(1 + 2 * level).toFixed(2)}%)`);
      ctx.fillStyle = ground;
      ctx.fillRect(0, 0, width, height);
      if (background.nebulaShow) {
        ctx.globalCompositeOperation = 'lighter';
        const glow = background.nebulaBrightness * level * (0.22 + 0.7 * bands.low + 0.4 * bands.mid);
        for (const cloud of clouds) {
          const angle = cloud.phase + frame.t * cloud.speed * 2 * Math.PI;
          const x = width * (0.5 + cloud.orbit * Math.cos(angle));
          const y = height * (0.5 + cloud.orbit * 0.8 * Math.sin(angle * 1.3));
          const r = height * cloud.radius * (0.9 + 0.3 * bands.low);
          const cloudHue = (hue + cloud.hueShift + 360) % 360;
          const gradient = ctx.createRadialGradient(x, y, 0, x, y, r);
          gradient.addColorStop(0, `hsla(${cloudHue.toFixed(1)}, 70%, 45%, ${Math.min(0.9, 0.35 * glow).toFixed(3)})`);
          gradient.addColorStop(1, `hsla(${cloudHue.toFixed(1)}, 70%, 30%, 0)`);
          ctx.fillStyle = gradient;
          ctx.fillRect(0, 0, width, height);
        }
      }
      if (stretched.width !== frame.w || stretched.height !== frame.h) {
        stretched.width = frame.w;
        stretched.height = frame.h;
      }
      stretchedCtx.drawImage(picture, 0, 0, frame.w, frame.h);
    }

    return {
      draw(target, frame) {
        sinceRepaint += frame.dt;
        if (sinceRepaint >= repaintSeconds || stretched.width !== frame.w || stretched.height !== frame.h) {
          sinceRepaint = 0;
          paint(frame);
        }
        // Frame-rate independent: a fade of f covers f of the last frame
        // every 60th of a second.
        const fade = (frame.settings.background || bare).fade;
        const cover = 1 - Math.pow(1 - Math.max(0, Math.min(1, fade)), frame.dt * 60);
        target.globalCompositeOperation = 'source-over';
        target.globalAlpha = frame.first ? 1 : cover;
        target.drawImage(stretched, 0, 0);
        target.globalAlpha = 1;
      },
    };
  }

  return {create};
});
