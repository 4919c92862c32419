// The parameters as the description names them: reading the description,
// the mapping between values and normalized positions (as the plug-in maps
// them), the steps of keys and wheel, and the texts of values.
'use strict';
orrinvalePage.provide('params', ['paramTexts'], function (texts) {
  const types = new Set(['float', 'int', 'enum', 'bool']);
  // The exponential curve cannot start at zero or below.
  const smallestExpMinimum = 1e-8;
  const fineStep = 0.001;
  const coarseStep = 0.01;

  function isNumber(v) {
    return typeof v === 'number' && Number.isFinite(v);
  }

  function makeParam(entry) {
    if (entry === null || typeof entry !== 'object') return null;
    const {id, name, type, min, max} = entry;
    if (!Number.isInteger(id) || id < 0 || typeof name !== 'string' || name === '' || !types.has(type)) return null;
    if (!isNumber(min) || !isNumber(max) || !(max > min)) return null;
    const quantized = type !== 'float';
    const count = quantized ? Math.round(max - min) + 1 : 0;
    const group = texts.groupOf(name, type);
    const param = {
      id, name, type, min, max, quantized, group,
      label: texts.shortName(name, group),
      curve: entry.display_type === 1 ? 'exp' : 'linear',
      unit: texts.unit(name),
      choices: quantized ? texts.choices(name, type, count) : null,
      steps: quantized ? count - 1 : 0,
    };
    param.defaultValue = conform(param, isNumber(entry.default) ? entry.default : min);
    param.defaultNormalized = normalize(param, param.defaultValue);
    return param;
  }

  // The description's parameters by index; entries that do not describe a
  // usable parameter are left out, a description of another shape gives
  // null.
  function readDescription(description) {
    if (description === null || typeof description !== 'object' || description.id !== 'params' ||
        !Array.isArray(description.params)) {
      return null;
    }
    const byId = new Map();
    for (const entry of description.params) {
      const param = makeParam(entry);
      if (param && !byId.has(param.id)) byId.set(param.id, param);
    }
    return [...byId.values()].sort((a, b) => a.id - b.id);
  }

  function clamp01(n) {
    return n < 0 ? 0 : n > 1 ? 1 : n;
  }

  function conform(param, value) {
    let v = param.quantized ? Math.round(value) : value;
    if (v < param.min) v = param.min;
    if (v > param.max) v = param.max;
    return v;
  }

  function expRange(param) {
    const lowest = param.min > 0 ? param.min : smallestExpMinimum;
    return {lowest, logRange: Math.log(param.max / lowest)};
  }

  // Value to position, 0..1; a value that is not a number gives the
  // default's position.
  function normalize(param, value) {
    if (!isNumber(value)) return param.defaultNormalized ?? 0;
    const v = conform(param, value);
    if (param.curve === 'exp') {
      const {lowest, logRange} = expRange(param);
      return clamp01(Math.log(v / lowest) / logRange);
    }
    return clamp01((v - param.min) / (param.max - param.min));
  }

  function denormalize(param, normalized) {
    const n = clamp01(isNumber(normalized) ? normalized : param.defaultNormalized);
    if (param.curve === 'exp') {
      const {lowest, logRange} = expRange(param);
      return conform(param, Math.exp(n * logRange + Math.log(lowest)));
    }
    return conform(param, (param.max - param.min) * n + param.min);
  }

  // The position a value snaps to: quantized parameters hold whole values.
  function snap(param, normalized) {
    return param.quantized ? normalize(param, denormalize(param, normalized)) : clamp01(normalized);
  }

  // The position after `count` steps (negative: down). Quantized
  // parameters move by one value per step.
  function step(param, normalized, count, fine) {
    if (param.quantized) {
      const index = Math.round(denormalize(param, normalized) - param.min) + count;
      return normalize(param, param.min + Math.max(0, Math.min(param.steps, index)));
    }
    return clamp01(normalized + count * (fine ? fineStep : coarseStep));
  }

  function fixed(v, decimals) {
    const text = v.toFixed(decimals);
    // No "-0.0" for a value that rounds to zero.
    return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
  }

  // Ranges of a unit's texts, each from its lower border on.
  const hertzRanges = [
    {from: -Infinity, scale: 1, decimals: 2, unit: 'Hz'},
    {from: 10, scale: 1, decimals: 1, unit: 'Hz'},
    {from: 1000, scale: 1000, decimals: 2, unit: 'kHz'},
  ];
  const millisecondRanges = [
    {from: -Infinity, scale: 1, decimals: 1, unit: 'ms'},
    {from: 100, scale: 1, decimals: 0, unit: 'ms'},
  ];

  // A value takes the next range once its text in the current one would
  // reach that range's border: 999.96 Hz reads "1.00 kHz", not "1000.0 Hz".
  function rangedText(v, ranges) {
    let range = ranges[0];
    for (const next of ranges.slice(1)) {
      if (+(v / range.scale).toFixed(range.decimals) * range.scale < next.from) break;
      range = next;
    }
    return fixed(v / range.scale, range.decimals) + ' ' + range.unit;
  }

  function numberText(param, v) {
    switch (param.unit) {
      case 'Hz':
        return rangedText(v, hertzRanges);
      case 'ms':
        return rangedText(v, millisecondRanges);
      case '%':
        return fixed(v, 1) + ' %';
      case '°':
        return fixed(v, 0) + '°';
      default:
        return fixed(v, param.max - param.min > 10 ? 0 : 2);
    }
  }

  // The text a control shows for a position.
  function valueText(param, normalized) {
    const v = denormalize(param, normalized);
    if (param.choices) return param.choices[Math.round(v - param.min)];
    if (param.type === 'int' || param.type === 'enum') return fixed(v, 0);
    return numberText(param, v);
  }

  // The parameters in their groups, groups in display order, parameters in
  // index order within each.
  function layout(params) {
    return texts.groups
        .map((group) => ({group, params: params.filter((p) => p.group === group)}))
        .filter((entry) => entry.params.length > 0);
  }

  // How a parameter is shown: switches for toggles, a row of choices for
  // named choices, sliders in the visual groups and knobs for the sound.
  function controlKind(param) {
    if (param.type === 'bool') return 'switch';
    if (param.choices) return 'choice';
    return param.group.visual ? 'slider' : 'knob';
  }

  // camelCase of a parameter's short name: "Hue Rotate" gives "hueRotate".
  function settingKey(param) {
    const words = param.label.split(/[^A-Za-z0-9]+/).filter(Boolean);
    return words.map((w, i) => (i === 0 ? w[0].toLowerCase() : w[0].toUpperCase()) + w.slice(1)).join('');
  }

  return {readDescription, normalize, denormalize, snap, step, valueText, layout, controlKind, settingKey};
});
