// The positions of all parameters as the page shows them, and the edits the
// page makes. The plug-in's values move the store but never send anything
// back; while the page drags a parameter, the plug-in's values for it are
// passed over, so a late echo of an earlier step cannot pull the control
// back.
'use strict';
orrinvalePage.provide('paramStore', ['params', 'messages'], function (params, messages) {
  function createParamStore(send) {
    let list = [];
    const byId = new Map();
    const positions = new Map();
    const editing = new Set();
    const listeners = new Set();

    function notify(id) {
      for (const listener of listeners) listener(id, positions.get(id));
    }

    function describe(newList) {
      list = newList;
      byId.clear();
      editing.clear();
      for (const param of list) {
        byId.set(param.id, param);
        if (!positions.has(param.id)) positions.set(param.id, param.defaultNormalized);
      }
      for (const id of [...positions.keys()]) {
        if (!byId.has(id)) positions.delete(id);
      }
    }

    // "SPVFD": the plug-in's position of a parameter.
    function fromPlugin(id, normalized) {
      const param = byId.get(id);
      if (!param || typeof normalized !== 'number' || !Number.isFinite(normalized)) return;
      if (editing.has(id)) return;
      const position = params.snap(param, normalized);
      if (positions.get(id) === position) return;
      positions.set(id, position);
      notify(id);
    }

    function begin(id) {
      if (!byId.has(id) || editing.has(id)) return;
      editing.add(id);
      send(messages.beginEdit(id));
    }

    // An edit inside a gesture; without one it is a gesture of its own.
    function change(id, normalized) {
      const param = byId.get(id);
      if (!param || !Number.isFinite(normalized)) return;
      if (!editing.has(id)) {
        begin(id);
        change(id, normalized);
        end(id);
        return;
      }
      const position = params.snap(param, normalized);
      if (positions.get(id) === position) return;
      positions.set(id, position);
      send(messages.setParam(id, position));
      notify(id);
    }

    function end(id) {
      if (!editing.has(id)) return;
      editing.delete(id);
      send(messages.endEdit(id));
    }

    return {
      describe, fromPlugin, begin, change, end,
      params: () => list,
      position: (id) => positions.get(id),
      value: (id) => (byId.has(id) ? params.denormalize(byId.get(id), positions.get(id)) : undefined),
      subscribe(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    };
  }

  return {createParamStore};
});
