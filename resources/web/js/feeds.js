// What the visualizers draw from: the plug-in's spectrum packets, scope
// windows and grain reports turned into smoothed levels, trails and
// particles, and every parameter's value by group and name. Time is passed
// in seconds, so nothing here depends on the frame rate.
'use strict';
orrinvalePage.provide('feeds', ['params'], function (params) {
  const bins = 512;
  // Levels from -96 dB (0) to -12 dB (1): the spectrum of a drone at full
  // volume sits in the upper half.
  const floorDb = -96;
  const spanDb = 84;
  const attackSeconds = 0.03;
  const releaseSeconds = 0.3;
  // Without packets for this long (the sound stopped, the page was hidden)
  // the spectrum sinks to silence.
  const staleSeconds = 0.5;
  const scopeTrailLength = 8;
  const maxParticles = 160;
  const particlesPerReport = 6;
  const particleSeconds = 1.6;

  function dbLevel(magnitude) {
    if (!(magnitude > 0)) return 0;
    const level = (20 * Math.log10(magnitude) - floorDb) / spanDb;
    return level < 0 ? 0 : level > 1 ? 1 : level;
  }

  function createSpectrum() {
    const target = new Float32Array(bins);
    const levels = new Float32Array(bins);
    let lastPacket = -Infinity;
    let now = 0;
    const bands = {low: 0, mid: 0, high: 0, all: 0};

    function mean(from, to) {
      let sum = 0;
      for (let k = from; k < to; ++k) sum += levels[k];
      return sum / (to - from);
    }

    return {
      levels, bands,
      receive(magnitudes) {
        for (let k = 0; k < bins; ++k) target[k] = dbLevel(magnitudes[k]);
        lastPacket = now;
      },
      advance(dt) {
        now += dt;
        if (now - lastPacket > staleSeconds) target.fill(0);
        const attack = 1 - Math.exp(-dt / attackSeconds);
        const release = 1 - Math.exp(-dt / releaseSeconds);
        for (let k = 0; k < bins; ++k) {
          const d = target[k] - levels[k];
          levels[k] += d * (d > 0 ? attack : release);
        }
        // Bins by frequency at 48 kHz: below 470 Hz, to 3.8 kHz, above.
        bands.low = mean(1, 11);
        bands.mid = mean(11, 81);
        bands.high = mean(81, bins);
        bands.all = (bands.low + bands.mid + bands.high) / 3;
      },
    };
  }

  // The latest scope windows, newest first.
  function createScope() {
    const trail = [];
    return {
      trail,
      receive(left, right) {
        trail.unshift({left, right});
        if (trail.length > scopeTrailLength) trail.pop();
      },
    };
  }

  // One spark per started grain (a few per report at most), placed by the
  // pan of the grain started last; x and y run -1..1.
  function createGrains(random = Math.random) {
    const particles = [];
    return {
      particles,
      receive(count, pan) {
        const n = Math.min(count, particlesPerReport);
        for (let i = 0; i < n; ++i) {
          if (particles.length >= maxParticles) particles.shift();
          particles.push({
            x: pan + (random() - 0.5) * 0.25,
            y: (random() - 0.5) * 1.6,
            vx: (random() - 0.5) * 0.2,
            vy: -0.1 - random() * 0.2,
            age: 0,
            life: particleSeconds * (0.6 + 0.4 * random()),
          });
        }
      },
      advance(dt, motion) {
        let kept = 0;
        for (const p of particles) {
          p.age += dt;
          if (p.age >= p.life) continue;
          p.x += p.vx * motion * dt;
          p.y += p.vy * motion * dt;
          particles[kept++] = p;
        }
        particles.length = kept;
      },
    };
  }

  // Every parameter's value as settings[group][name]: "CH1 Flow Speed" is
  // settings.flow.speed, "Ch2 Volume" settings.grains.volume; toggles are
  // booleans.
  function settingsOf(list, valueOf) {
    const settings = {};
    for (const param of list) {
      const group = settings[param.group.key] || (settings[param.group.key] = {});
      const value = valueOf(param.id);
      group[params.settingKey(param)] = param.type === 'bool' ? value >= 0.5 : value;
    }
    return settings;
  }

  return {dbLevel, createSpectrum, createScope, createGrains, settingsOf};
});
