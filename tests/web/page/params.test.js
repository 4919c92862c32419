'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, description} = require('./load_page.js');

const params = loadPage().use('params');
const list = params.readDescription(description());
const byName = (name) => list.find((p) => p.name === name);

function near(actual, expected, message) {
  assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} is not ${expected}`);
}

test('every parameter of the description becomes one, in index order', () => {
  assert.equal(list.length, 55);
  assert.deepEqual(list.map((p) => p.id), [...Array(55).keys()]);
  const kinds = list.map((p) => p.type);
  assert.equal(kinds.filter((k) => k === 'bool').length, 6);
  assert.equal(kinds.filter((k) => k === 'enum').length, 2);
  assert.equal(byName('Root').curve, 'exp');
  assert.equal(byName('Volume').curve, 'linear');
  assert.equal(byName('Root').defaultValue, 110);
});

test('entries that describe no usable parameter are left out', () => {
  const good = {id: 0, name: 'Gain', type: 'float', min: 0, max: 1, default: 0.5, display_type: 0};
  const bad = [
    {...good, id: -1}, {...good, id: 1.5}, {...good, id: '0'}, {...good, name: ''}, {...good, name: 7},
    {...good, type: 'text'}, {...good, type: undefined}, {...good, min: 1, max: 1}, {...good, min: 2, max: 1},
    {...good, max: null}, {...good, min: NaN}, null, 'Gain', [],
  ];
  for (const entry of bad) {
    assert.deepEqual(params.readDescription({id: 'params', params: [entry]}), [], JSON.stringify(entry));
  }
  const [kept] = params.readDescription({id: 'params', params: [{...good, default: 'x'}, {...good, name: 'Twice'}]});
  assert.equal(kept.name, 'Gain');
  assert.equal(kept.defaultValue, 0, 'a default that is no number is the minimum');
  for (const other of [null, [], {}, {id: 'other', params: []}, {id: 'params', params: {}}]) {
    assert.equal(params.readDescription(other), null, JSON.stringify(other));
  }
});

test('values map to positions as the plug-in maps them', () => {
  const cases = [
    ['Volume', 60, 0.6],
    ['Root', 110, Math.log(110 / 20) / Math.log(100)],
    ['Root', 20, 0],
    ['Filter Cutoff', 2000, Math.log(100) / Math.log(1000)],
    ['Ch2 Pitch', 0, 0.5],
    ['Ch2 Density', 0.2, 0],
    ['Chord', 2, 0.5],
    ['Chord', 2.6, 0.75],
    ['Inversion', 3, 1],
    ['Mute', 1, 1],
    ['Spectrum Spin', -3, 0],
    ['Volume', 150, 1],
    ['Volume', -5, 0],
  ];
  for (const [name, value, position] of cases) {
    const param = byName(name);
    near(params.normalize(param, value), position, `${name} ${value}`);
    if (value >= param.min && value <= param.max && !param.quantized) {
      near(params.denormalize(param, position), value, `${name} back`);
    }
  }
  near(params.normalize(byName('Root'), NaN), byName('Root').defaultNormalized, 'NaN gives the default');
  assert.equal(params.denormalize(byName('Chord'), 0.6), 2);
  assert.equal(params.denormalize(byName('Volume'), 7), 100);
});

test('an exponential range from zero starts just above it', () => {
  const [param] = params.readDescription({id: 'params', params: [
    {id: 0, name: 'Rate', type: 'float', min: 0, max: 100, default: 1, display_type: 1}]});
  near(params.normalize(param, 1), Math.log(1e8) / Math.log(1e10), 'position of 1');
  near(params.denormalize(param, 0), 1e-8, 'the bottom');
});

test('steps: a hundredth of the range, a thousandth when fine, one value for choices', () => {
  const volume = byName('Volume');
  near(params.step(volume, 0.5, 1, false), 0.51, 'up');
  near(params.step(volume, 0.5, -3, true), 0.497, 'fine down');
  assert.equal(params.step(volume, 0.995, 1, false), 1);
  const chord = byName('Chord');
  assert.equal(params.step(chord, 0.25, 1, false), 0.5);
  assert.equal(params.step(chord, 0.25, -5, false), 0);
  assert.equal(params.step(chord, 1, 1, false), 1);
  assert.equal(params.snap(chord, 0.4), 0.5);
  assert.equal(params.snap(volume, 0.4), 0.4);
});

test('value texts with units and choice names', () => {
  const text = (name, value) => params.valueText(byName(name), params.normalize(byName(name), value));
  const cases = [
    ['Volume', 60, '60.0 %'], ['Root', 110, '110.0 Hz'], ['Root', 2000, '2.00 kHz'],
    ['Filter Cutoff', 20000, '20.00 kHz'], ['Ch2 Density', 0.2, '0.20 Hz'], ['Ch2 Duration', 120, '120 ms'],
    ['Ch2 Dbl Time', 20, '20.0 ms'], ['Ch2 Pitch', -100, '-100.0 %'], ['Chord', 4, 'Major7+9'],
    ['Inversion', 1, '1st Inv'], ['Mute', 0, 'off'], ['Mute', 1, 'on'], ['Spectrum Hue', 194, '194°'],
    ['CH1 Flow Angle', -90, '-90°'], ['CH2 Scope Phase', 12, '12'], ['Spectrum Brightness', 1, '1.00'],
    ['Spectrum Spin', -0.001, '0.00'],
  ];
  for (const [name, value, expected] of cases) assert.equal(text(name, value), expected, `${name} ${value}`);
});

test('a value text takes the unit and decimals of its rounded value', () => {
  const text = (name, value) => params.valueText(byName(name), params.normalize(byName(name), value));
  const cases = [
    ['Root', 999.94, '999.9 Hz'], ['Root', 999.96, '1.00 kHz'], ['Root', 1000, '1.00 kHz'],
    ['Filter Cutoff', 999.96, '1.00 kHz'], ['Filter Cutoff', 9999.996, '10.00 kHz'],
    ['Ch2 Density', 9.994, '9.99 Hz'], ['Ch2 Density', 9.996, '10.0 Hz'], ['Ch2 Density', 10, '10.0 Hz'],
    ['Ch2 Duration', 99.94, '99.9 ms'], ['Ch2 Duration', 99.96, '100 ms'], ['Ch2 Duration', 100, '100 ms'],
    ['Ch2 Dbl Time', 99.96, '100 ms'],
  ];
  for (const [name, value, expected] of cases) assert.equal(text(name, value), expected, `${name} ${value}`);
});

test('controls come from the description: groups by name, kinds by type', () => {
  const groups = params.layout(list).map(({group, params: members}) => [group.key, members.map((p) => p.id)]);
  const range = (from, to) => Array.from({length: to - from + 1}, (_, i) => from + i);
  assert.deepEqual(groups, [
    ['chord', range(0, 7)], ['grains', range(8, 19)], ['output', [20]], ['spectrum', range(21, 31)],
    ['flow', range(32, 41)], ['scope', range(42, 50)], ['background', range(51, 54)],
  ]);
  const kinds = (name) => params.controlKind(byName(name));
  assert.deepEqual(['Volume', 'Chord', 'Inversion', 'Mute', 'Ch2 Dbl Time', 'Spectrum Show', 'CH2 Hue'].map(kinds),
      ['knob', 'choice', 'choice', 'switch', 'knob', 'switch', 'slider']);
  assert.deepEqual(['Ch2 Density Spread', 'CH1 Flow Speed', 'Background Nebula Show'].map((n) => byName(n).label),
      ['Density Spread', 'Speed', 'Nebula Show']);

  // A parameter the page has no texts for still gets a control.
  const [other] = params.readDescription({id: 'params', params: [
    {id: 0, name: 'Shape', type: 'enum', min: 0, max: 2, default: 1, display_type: 0}]});
  assert.equal(params.controlKind(other), 'knob');
  assert.equal(params.valueText(other, 0.5), '1');
});

test('setting keys are the short names in camel case', () => {
  assert.deepEqual(['Spectrum Hue Rotate', 'CH2 Scope Phase', 'Background Nebula Brightness', 'Filter Cutoff', 'Ch2 Dbl Feedback']
      .map((n) => params.settingKey(byName(n))), ['hueRotate', 'scopePhase', 'nebulaBrightness', 'filterCutoff', 'dblFeedback']);
});
