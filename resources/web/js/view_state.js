// The page's own view state, which the plug-in keeps with its state: which
// panels are open and the name of the sample the page last loaded. Kept as
// JSON text; a text that is not such a state changes nothing.
'use strict';
orrinvalePage.provide('viewState', [], function () {
  const tabs = ['spectrum', 'flow', 'scope', 'background'];
  const maxNameLength = 255;
  const defaults = Object.freeze({visualsOpen: false, tab: 'spectrum', deckHidden: false, sampleName: ''});

  // The state a text gives, or null when it holds none; fields it lacks or
  // holds wrongly keep the values of `base`.
  function parse(text, base = defaults) {
    let data;
    try {
      data = JSON.parse(text);
    } catch (error) {
      return null;
    }
    if (data === null || typeof data !== 'object' || Array.isArray(data) || data.v !== 1) return null;
    const state = {...base};
    if (typeof data.visualsOpen === 'boolean') state.visualsOpen = data.visualsOpen;
    if (tabs.includes(data.tab)) state.tab = data.tab;
    if (typeof data.deckHidden === 'boolean') state.deckHidden = data.deckHidden;
    if (typeof data.sampleName === 'string') state.sampleName = data.sampleName.slice(0, maxNameLength);
    return state;
  }

  function serialize(state) {
    return JSON.stringify({
      v: 1, visualsOpen: state.visualsOpen, tab: state.tab, deckHidden: state.deckHidden,
      sampleName: state.sampleName,
    });
  }

  return {defaults, parse, serialize};
});
