// The ground: a dark ground lit by a slowly drifting nebula that swells
// with the low end of the spectrum. It is painted small and stretched over
// the ground of the scene.
'use strict';
orrinvalePage.provide('visualNebula', [], function () {
  const width = 96;
  const height = 54;
  const clouds = [
    {hueShift: 0, orbit: 0.23, speed: 0.031, phase: 0.0, radius: 0.75},
    {hueShift: 40, orbit: 0.31, speed: -0.022, phase: 2.1, radius: 0.6},
    {hueShift: -35, orbit: 0.18, speed: 0.017, phase: 4.0, radius: 0.85},
    {hueShift: 160, orbit: 0.36, speed: 0.012, phase: 5.3, radius: 0.5},
  ];

  // Before the parameters are known: the plain ground.
  const bare = {level: 1, nebulaShow: false, nebulaBrightness: 0};

  function create() {
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    const ctx = picture.getContext('2d');

    return {
      draw(target, frame) {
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
        target.globalCompositeOperation = 'source-over';
        target.globalAlpha = 1;
        target.drawImage(picture, 0, 0, frame.w, frame.h);
      },
    };
  }

  return {create};
});
