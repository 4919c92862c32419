// Base64 as the plug-in writes it (RFC 4648 alphabet, padded, no line
// breaks). Anything else decodes to null, so a damaged message is dropped
// whole instead of being read as shorter data.
'use strict';
orrinvalePage.provide('base64', [], function () {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const padding = 61;  // '='
  // Each character's six bits, -1 for characters outside the alphabet.
  const sextets = new Int8Array(256).fill(-1);
  for (let i = 0; i < alphabet.length; ++i) sextets[alphabet.charCodeAt(i)] = i;
  // Large enough to be fast, small enough for String.fromCharCode's
  // argument limit.
  const encodeChunk = 0x6000;

  function sextet(text, at) {
    const code = text.charCodeAt(at);
    return code < 256 ? sextets[code] : -1;
  }

  // Checked and decoded in one pass over the text: the feeds bring tens of
  // kilobytes a second, which a pattern test and atob took milliseconds
  // for.
  function decode(text) {
    if (typeof text !== 'string' || text.length % 4 !== 0) {
      return null;
    }
    const length = text.length;
    const padded = length > 0 && text.charCodeAt(length - 1) === padding ?
        (text.charCodeAt(length - 2) === padding ? 2 : 1) : 0;
    const bytes = new Uint8Array((length / 4) * 3 - padded);
    const whole = padded ? length - 4 : length;
    let out = 0;
    for (let at = 0; at < whole; at += 4) {
      const a = sextet(text, at);
      const b = sextet(text, at + 1);
      const c = sextet(text, at + 2);
      const d = sextet(text, at + 3);
      if ((a | b | c | d) < 0) return null;
      const bits = (a << 18) | (b << 12) | (c << 6) | d;
      bytes[out++] = bits >> 16;
      bytes[out++] = (bits >> 8) & 0xff;
      bytes[out++] = bits & 0xff;
    }
    if (padded) {
      const a = sextet(text, whole);
      const b = sextet(text, whole + 1);
      const c = padded === 1 ? sextet(text, whole + 2) : 0;
      if ((a | b | c) < 0) return null;
      const bits = (a << 18) | (b << 12) | (c << 6);
      bytes[out++] = bits >> 16;
      if (padded === 1) bytes[out] = (bits >> 8) & 0xff;
    }
    return bytes;
  }

  function encode(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += encodeChunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + encodeChunk));
    }
    return btoa(binary);
  }

  // The base64 part of a "data:" address, as a file reader gives it.
  function fromDataUrl(url) {
    if (typeof url !== 'string' || !url.startsWith('data:')) {
      return null;
    }
    const comma = url.indexOf(',');
    if (comma < 0 || !url.slice(0, comma).endsWith(';base64')) {
      return null;
    }
    return url.slice(comma + 1);
  }

  return {decode, encode, fromDataUrl};
});
