// Errors the page did not expect: uncaught exceptions, rejected promises,
// resources that failed to load or were refused, and errors caught around the plug-in's
// calls. They are kept (the first few) for the developer tools and the
// tests, which read them with PageFaults().
'use strict';
orrinvalePage.provide('faultLog', [], function () {
  const maxFaults = 50;
  const faults = [];

  function record(kind, detail) {
    if (faults.length < maxFaults) faults.push(kind + ': ' + String(detail));
  }

  // Runs fn and records what it throws instead of letting it out: a call
  // from the plug-in must never leave the page half updated and broken.
  function guard(where, fn) {
    try {
      return fn();
    } catch (error) {
      record(where, error && error.stack ? error.stack : error);
      return undefined;
    }
  }

  if (typeof window !== 'undefined') {
    // Capturing, so resources that fail to load (which do not bubble) count.
    window.addEventListener('error', (event) => {
      const target = event.target;
      const detail = target && target !== window && (target.src || target.href) ?
          'failed to load ' + (target.src || target.href) :
          event.message + ' at ' + event.filename + ':' + event.lineno;
      record('error', detail);
    }, true);
    window.addEventListener('unhandledrejection', (event) => record('rejection', event.reason));
    document.addEventListener('securitypolicyviolation', (event) => record('blocked', event.blockedURI));
    window.PageFaults = () => faults.slice();
  }

  return {guard, faults};
});
