// What the drawing tests share: a 2D context that records what is drawn,
// and the visualizers' settings from the parameters' defaults.
'use strict';
const {description} = require('./load_page.js');

// Strokes and fills with their style, every rectangle laid with drawImage
// (with its alpha) and every point a path went through.
function recordingContext() {
  const ctx = {
    strokes: [], fills: [], images: [], points: [],
    globalAlpha: 1, globalCompositeOperation: 'source-over', lineWidth: 1, strokeStyle: '', fillStyle: '',
    beginPath() {}, moveTo(x, y) { ctx.points.push([x, y]); }, lineTo(x, y) { ctx.points.push([x, y]); },
    arc(x, y, r) {
      if (!(r >= 0)) throw new RangeError('negative radius');
      ctx.points.push([x, y]);
    },
    stroke() { ctx.strokes.push({style: ctx.strokeStyle, width: ctx.lineWidth}); },
    fill() { ctx.fills.push(ctx.fillStyle); },
    fillRect() { ctx.fills.push(ctx.fillStyle); },
    drawImage(image, ...place) {
      const [x = 0, y = 0, w = image.width, h = image.height] = place.length === 8 ? place.slice(4) : place;
      ctx.images.push({image, x0: x, y0: y, x1: x + w, y1: y + h, alpha: ctx.globalAlpha});
    },
    createLinearGradient: () => ({addColorStop() {}}),
    createRadialGradient: () => ({addColorStop() {}}),
  };
  return ctx;
}

// The settings the page's feeds make of the parameters at their defaults,
// with the values named (by parameter name) in changes.
function settingsMaker(page) {
  const feeds = page.use('feeds');
  const list = page.use('params').readDescription(description());
  return (changes = {}) => {
    const values = new Map(list.map((p) => [p.id, p.defaultValue]));
    for (const [name, value] of Object.entries(changes)) values.set(list.find((p) => p.name === name).id, value);
    return feeds.settingsOf(list, (id) => values.get(id));
  };
}

module.exports = {recordingContext, settingsMaker};
