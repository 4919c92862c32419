// What the parameter description leaves out and a person needs to read the
// controls: the units, the choices' texts and the group each parameter
// belongs to. Everything else about a parameter comes from the description.
'use strict';
orrinvalePage.provide('paramTexts', [], function () {
  const unitOf = new Map([
    ['Volume', '%'], ['Root', 'Hz'], ['Detune', '%'], ['Movement', '%'],
    ['Filter Cutoff', 'Hz'], ['Filter Resonance', '%'],
    ['Ch2 Volume', '%'], ['Ch2 Density', 'Hz'], ['Ch2 Duration', 'ms'], ['Ch2 Pitch', '%'],
    ['Ch2 Env Shape', '%'], ['Ch2 Density Spread', '%'], ['Ch2 Duration Spread', '%'],
    ['Ch2 Stereo Spread', '%'], ['Ch2 Jitter', '%'], ['Ch2 Doubling', '%'],
    ['Ch2 Dbl Time', 'ms'], ['Ch2 Dbl Feedback', '%'],
  ]);

  const choicesOf = new Map([
    ['Chord', ['Major', 'Major7', 'Add9', 'Add10', 'Major7+9']],
    ['Inversion', ['Root', '1st Inv', '2nd Inv', '3rd Inv']],
  ]);
  const toggleTexts = ['off', 'on'];

  // Groups by the prefix of the parameter's name, in the order they show.
  // Names without a prefix belong to channel 1, switches among them to the
  // output.
  const groups = [
    {key: 'chord', title: 'Channel 1 · Chord', visual: false},
    {key: 'grains', title: 'Channel 2 · Grains', prefix: 'Ch2 ', visual: false},
    {key: 'output', title: 'Output', visual: false},
    {key: 'spectrum', title: 'Spectrum', prefix: 'Spectrum ', visual: true},
    {key: 'flow', title: 'Channel 1 flow', prefix: 'CH1 Flow ', visual: true},
    {key: 'scope', title: 'Channel 2 scope', prefix: 'CH2 ', visual: true},
    {key: 'background', title: 'Background', prefix: 'Background ', visual: true},
  ];

  function groupOf(name, type) {
    for (const group of groups) {
      if (group.prefix && name.startsWith(group.prefix)) return group;
    }
    return groups[type === 'bool' ? 2 : 0];
  }

  // The name without its group's prefix: "Ch2 Density" reads "Density"
  // inside the channel 2 group.
  function shortName(name, group) {
    return group.prefix ? name.slice(group.prefix.length) : name;
  }

  function unit(name) {
    if (unitOf.has(name)) return unitOf.get(name);
    return / (Hue|Angle)$/.test(name) ? '°' : '';
  }

  function choices(name, type, count) {
    if (type === 'bool') return toggleTexts;
    const texts = choicesOf.get(name);
    return texts && texts.length === count ? texts : null;
  }

  return {groups, groupOf, shortName, unit, choices};
});
