// The controls, built from the parameters: knobs for the sound, sliders in
// the visualizer panels, rows of choices and switches. Each control drives
// the parameter store and follows it; the store decides what is sent.
'use strict';
orrinvalePage.provide('controls', ['params', 'gestures'], function (params, gestures) {
  const svgNs = 'http://www.w3.org/2000/svg';
  // The knob's arc runs from 135° left of the top to 135° right of it.
  const arcDegrees = 270;
  // Wheel and key edits inside this time are one gesture.
  const gestureIdleMs = 400;

  function element(tag, className, attributes = {}) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  function svgElement(tag, attributes) {
    const node = document.createElementNS(svgNs, tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  function arcPoint(cx, cy, r, position) {
    const angle = ((position * arcDegrees - arcDegrees / 2 - 90) * Math.PI) / 180;
    return [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
  }

  function arcPath(cx, cy, r, from, to) {
    const [x0, y0] = arcPoint(cx, cy, r, from);
    const [x1, y1] = arcPoint(cx, cy, r, to);
    const large = (to - from) * arcDegrees > 180 ? 1 : 0;
    return `M ${x0.toFixed(2)} ${y0.toFixed(2)} A ${r} ${r} 0 ${large} 1 ${x1.toFixed(2)} ${y1.toFixed(2)}`;
  }

  function fineModifier(event) {
    return event.shiftKey || event.ctrlKey || event.metaKey;
  }

  // Wheel and key edits: the first opens a gesture, a pause closes it.
  function idleGesture(store, id) {
    let timer = 0;
    function close() {
      clearTimeout(timer);
      timer = 0;
      store.end(id);
    }
    return {
      touch() {
        if (!timer) store.begin(id);
        clearTimeout(timer);
        timer = setTimeout(close, gestureIdleMs);
      },
      close() {
        if (timer) close();
      },
    };
  }

  // Wheel and keys for every control, and double-click to the default
  // where a double-click is not two choices.
  function attachSteps(node, store, param, doubleClickToDefault = true) {
    const id = param.id;
    const wheelSteps = gestures.createWheelSteps();
    const gesture = idleGesture(store, id);
    node.addEventListener('wheel', (event) => {
      event.preventDefault();
      const steps = wheelSteps(event.deltaY, event.deltaMode);
      if (steps === 0) return;
      gesture.touch();
      store.change(id, params.step(param, store.position(id), steps, fineModifier(event)));
    }, {passive: false});
    node.addEventListener('keydown', (event) => {
      const action = gestures.keyAction(event.key);
      if (!action) return;
      event.preventDefault();
      gesture.touch();
      const target = action.to !== undefined ? action.to : params.step(param, store.position(id), action.steps, event.shiftKey);
      store.change(id, target);
    });
    node.addEventListener('focusout', (event) => {
      if (!node.contains(event.relatedTarget)) gesture.close();
    });
    if (!doubleClickToDefault) return;
    node.addEventListener('dblclick', (event) => {
      event.preventDefault();
      gesture.close();
      store.change(id, param.defaultNormalized);
    });
  }

  // A drag from pointer down to up is one gesture. The listeners sit on the
  // window, so the drag goes on outside the control.
  function attachDrag(node, store, param, pixels) {
    const id = param.id;
    node.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      node.focus();
      try {
        node.setPointerCapture(event.pointerId);
      } catch (error) {
        // A pointer the system does not know (a synthetic event) has no
        // capture; the window's listeners still follow it.
      }
      let raw = store.position(id);
      let lastX = event.clientX;
      let lastY = event.clientY;
      store.begin(id);
      node.classList.add('dragging');
      const move = (e) => {
        raw = gestures.dragTo(raw, e.clientX - lastX, pixels.vertical ? e.clientY - lastY : 0, fineModifier(e), pixels.length());
        lastX = e.clientX;
        lastY = e.clientY;
        store.change(id, raw);
      };
      const up = () => {
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', up);
        window.removeEventListener('pointercancel', up);
        node.classList.remove('dragging');
        store.end(id);
      };
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', up);
      window.addEventListener('pointercancel', up);
    });
  }

  function describeValue(node, param, position) {
    const text = params.valueText(param, position);
    node.setAttribute('aria-valuenow', String(+params.denormalize(param, position).toFixed(6)));
    node.setAttribute('aria-valuetext', text);
    return text;
  }

  function hint(param) {
    return param.name + ' — drag, wheel or arrow keys; Shift for fine steps; double-click for the default';
  }

  function knob(param, store) {
    const root = element('div', 'control knob-control', {'data-param': param.id});
    const dial = element('div', 'knob', {
      role: 'slider', tabindex: '0', 'aria-label': param.name, title: hint(param),
      'aria-valuemin': String(param.min), 'aria-valuemax': String(param.max),
    });
    const svg = svgElement('svg', {viewBox: '0 0 100 100', 'aria-hidden': 'true', class: 'knob-svg'});
    svg.append(
        svgElement('circle', {class: 'knob-body', cx: 50, cy: 50, r: 31}),
        svgElement('path', {class: 'knob-track', d: arcPath(50, 50, 42, 0, 1)}));
    const fill = svgElement('path', {class: 'knob-fill'});
    const pointer = svgElement('line', {class: 'knob-pointer', x1: 50, y1: 34, x2: 50, y2: 23});
    svg.append(fill, pointer);
    dial.append(svg);
    const name = element('div', 'control-name');
    name.textContent = param.label;
    const value = element('output', 'control-value');
    root.append(dial, name, value);
    attachDrag(dial, store, param, {vertical: true, length: () => gestures.dragPixels});
    attachSteps(dial, store, param);
    return {
      root,
      show(position) {
        // A bipolar range fills from its middle.
        const origin = param.min < 0 && param.max > 0 ? params.normalize(param, 0) : 0;
        const [from, to] = position < origin ? [position, origin] : [origin, position];
        fill.setAttribute('d', to - from > 0.002 ? arcPath(50, 50, 42, from, to) : '');
        pointer.setAttribute('transform', `rotate(${(position * arcDegrees - arcDegrees / 2).toFixed(2)} 50 50)`);
        value.textContent = describeValue(dial, param, position);
      },
    };
  }

  function slider(param, store) {
    const root = element('div', 'control slider-control', {'data-param': param.id});
    const head = element('div', 'slider-head');
    const name = element('span', 'control-name');
    name.textContent = param.label;
    const value = element('output', 'control-value');
    head.append(name, value);
    const track = element('div', 'slider', {
      role: 'slider', tabindex: '0', 'aria-label': param.name, title: hint(param),
      'aria-valuemin': String(param.min), 'aria-valuemax': String(param.max),
    });
    const fill = element('div', 'slider-fill');
    const thumb = element('div', 'slider-thumb');
    track.append(fill, thumb);
    root.append(head, track);
    attachDrag(track, store, param, {vertical: false, length: () => Math.max(40, track.clientWidth)});
    attachSteps(track, store, param);
    return {
      root,
      show(position) {
        const percent = (position * 100).toFixed(2) + '%';
        fill.style.width = percent;
        thumb.style.left = percent;
        value.textContent = describeValue(track, param, position);
      },
    };
  }

  function toggle(param, store) {
    const root = element('button', 'control switch', {
      type: 'button', role: 'switch', 'aria-checked': 'false', 'data-param': param.id, title: param.name,
    });
    const led = element('span', 'switch-led', {'aria-hidden': 'true'});
    const name = element('span', 'control-name');
    name.textContent = param.label;
    root.append(led, name);
    root.addEventListener('click', () => {
      store.change(param.id, store.position(param.id) >= 0.5 ? 0 : 1);
    });
    return {
      root,
      show(position) {
        root.setAttribute('aria-checked', position >= 0.5 ? 'true' : 'false');
      },
    };
  }

  function choice(param, store) {
    const root = element('div', 'control choice-control', {'data-param': param.id});
    const labelId = 'choice-label-' + param.id;
    const name = element('div', 'control-name', {id: labelId});
    name.textContent = param.label;
    const group = element('div', 'choice', {role: 'radiogroup', 'aria-labelledby': labelId, title: param.name});
    const options = param.choices.map((text, index) => {
      const option = element('button', 'choice-option', {type: 'button', role: 'radio', 'aria-checked': 'false', tabindex: '-1'});
      option.textContent = text;
      option.addEventListener('click', () => store.change(param.id, params.normalize(param, param.min + index)));
      group.append(option);
      return option;
    });
    root.append(name, group);
    attachSteps(group, store, param, false);
    return {
      root,
      show(position) {
        const selected = Math.round(params.denormalize(param, position) - param.min);
        options.forEach((option, index) => {
          option.setAttribute('aria-checked', index === selected ? 'true' : 'false');
          option.tabIndex = index === selected ? 0 : -1;
        });
        // The focus follows the choice when keys move it.
        if (group.contains(document.activeElement) && document.activeElement !== options[selected]) {
          options[selected].focus();
        }
      },
    };
  }

  const makers = {knob, slider, switch: toggle, choice};

  // The control of one parameter, showing the store's position.
  function build(param, store) {
    const control = makers[params.controlKind(param)](param, store);
    control.show(store.position(param.id));
    return control;
  }

  return {build};
});
