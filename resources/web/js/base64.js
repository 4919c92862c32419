// Base64 as the plug-in writes it (RFC 4648 alphabet, padded, no line
// breaks). Anything else decodes to null, so a damaged message is dropped
// whole instead of being read as shorter data.
'use strict';
orrinvalePage.provide('base64', [], function () {
  const wellFormed = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
  // Large enough to be fast, small enough for String.fromCharCode's
  // argument limit.
  const encodeChunk = 0x6000;

  function decode(text) {
    if (typeof text !== 'string' || !wellFormed.test(text)) {
      return null;
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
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
