// The plug-in's messages to the page, decoded into plain records, and the
// page's messages to the plug-in. A message that does not have the shape
// its tag promises decodes to null and is ignored.
'use strict';
orrinvalePage.provide('messages', ['base64'], function (base64) {
  // msgTag values of "SAMFD" (to the page) and "SAMFUI" (from the page).
  const tags = Object.freeze({
    paramDescription: -1,
    sampleData: 0,
    sampleLoaded: 1,
    grainActivity: 2,
    openSampleDialog: 3,
    sampleName: 4,
    storePageState: 5,
    restorePageState: 6,
    saveProjectDialog: 7,
    openProjectDialog: 8,
    scopeData: 9,
    openProductPage: 14,
    pageVisibility: 16,
  });

  const spectrumCtrlTag = 0;
  const spectrumPacketBytes = 4108;
  const spectrumBins = 512;
  const scopeFrames = 1600;

  const utf8 = new TextDecoder('utf-8');
  const utf8Encoder = new TextEncoder();

  // The plug-in writes its floats little-endian, which is the byte order of
  // every machine it builds for, so they are read as they lie; non-finite
  // samples would poison every drawing computed from them.
  function finiteFloats(bytes, offset, count) {
    const start = bytes.byteOffset + offset;
    const values = new Float32Array(bytes.buffer.slice(start, start + 4 * count));
    for (let i = 0; i < count; ++i) {
      if (!Number.isFinite(values[i])) values[i] = 0;
    }
    return values;
  }

  function decodeBytes(bytes, msgTag) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    switch (msgTag) {
      case tags.paramDescription: {
        try {
          return {kind: 'description', description: JSON.parse(utf8.decode(bytes))};
        } catch (error) {
          return null;
        }
      }
      case tags.sampleLoaded:
        return bytes.length >= 1 ? {kind: 'sampleLoaded', loaded: bytes[0] === 1} : null;
      case tags.grainActivity: {
        if (bytes.length < 8) return null;
        const count = view.getInt32(0, true);
        const pan = view.getFloat32(4, true);
        if (count <= 0) return null;
        return {kind: 'grains', count, pan: Number.isFinite(pan) ? Math.max(-1, Math.min(1, pan)) : 0};
      }
      case tags.sampleName:
        return {kind: 'sampleName', name: utf8.decode(bytes)};
      case tags.restorePageState:
        return {kind: 'restorePageState', text: utf8.decode(bytes)};
      case tags.scopeData:
        if (bytes.length !== 8 * scopeFrames) return null;
        return {
          kind: 'scope',
          left: finiteFloats(bytes, 0, scopeFrames),
          right: finiteFloats(bytes, 4 * scopeFrames, scopeFrames),
        };
      default:
        return null;
    }
  }

  // "SAMFD(msgTag, dataSize, data)". The size counts the base64 text with a
  // terminator; the text itself is what counts here.
  function decodeAppMessage(msgTag, dataSize, data) {
    if (!Number.isInteger(msgTag)) return null;
    const bytes = data === '' || data === undefined ? new Uint8Array(0) : base64.decode(data);
    return bytes ? decodeBytes(bytes, msgTag) : null;
  }

  // "SCMFD(ctrlTag, msgTag, dataSize, data)": the spectrum packets, 512
  // magnitudes then 512 phases after a 12-byte header.
  function decodeControlMessage(ctrlTag, msgTag, dataSize, data) {
    if (ctrlTag !== spectrumCtrlTag || msgTag !== 0 || dataSize !== spectrumPacketBytes) return null;
    const bytes = base64.decode(data);
    if (!bytes || bytes.length !== spectrumPacketBytes) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (view.getInt32(4, true) < 1) return null;
    return {
      kind: 'spectrum',
      magnitudes: finiteFloats(bytes, 12, spectrumBins),
      phases: finiteFloats(bytes, 12 + 4 * spectrumBins, spectrumBins),
    };
  }

  function setParam(paramIdx, normalized) {
    return {msg: 'SPVFUI', paramIdx, value: normalized};
  }
  function beginEdit(paramIdx) {
    return {msg: 'BPCFUI', paramIdx};
  }
  function endEdit(paramIdx) {
    return {msg: 'EPCFUI', paramIdx};
  }
  // A tagged message; data is base64 text, or absent for a command.
  function appMessage(msgTag, data) {
    const message = {msg: 'SAMFUI', msgTag, ctrlTag: -1};
    if (data !== undefined) message.data = data;
    return message;
  }
  function textMessage(msgTag, text) {
    return appMessage(msgTag, base64.encode(utf8Encoder.encode(text)));
  }

  return {
    tags,
    decodeAppMessage, decodeControlMessage,
    setParam, beginEdit, endEdit, appMessage, textMessage,
  };
});
