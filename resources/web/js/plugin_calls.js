// The functions the plug-in calls in the page. They exist from the first
// moment of the document: the plug-in's timer may call into a page that is
// still loading. Until the page is ready, calls that carry state wait for
// it (a few hundred at most); the running feeds (spectrum, scope, grains)
// are simply dropped, the next ones follow within 50 ms.
'use strict';
orrinvalePage.provide('pluginCalls', ['faultLog'], function (faultLog) {
  const names = ['SCVFD', 'SCMFD', 'SPVFD', 'SAMFD', 'SMMFD', 'SetVersionLabel'];
  const feedTags = new Set([2, 9]);
  const maxWaiting = 300;
  let handlers = null;
  const waiting = [];

  function call(name, args) {
    if (handlers) {
      faultLog.guard(name, () => handlers[name](...args));
      return;
    }
    const feed = name === 'SCMFD' || (name === 'SAMFD' && feedTags.has(args[0]));
    if (!feed && waiting.length < maxWaiting) waiting.push([name, args]);
  }

  for (const name of names) {
    globalThis[name] = (...args) => call(name, args);
  }

  // The page's handlers, one per name; the calls that waited run now, in
  // their order.
  function connect(pageHandlers) {
    handlers = pageHandlers;
    for (const [name, args] of waiting.splice(0)) call(name, args);
  }

  return {connect};
});
