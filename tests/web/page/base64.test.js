'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage} = require('./load_page.js');

const base64 = loadPage().use('base64');

test('decodes the plug-in\'s base64 and refuses everything else', () => {
  const cases = [
    ['QUJD', [0x41, 0x42, 0x43]],
    ['QUI=', [0x41, 0x42]],
    ['QQ==', [0x41]],
    ['', []],
    ['+/+/', [0xfb, 0xff, 0xbf]],
  ];
  for (const [text, bytes] of cases) assert.deepEqual([...base64.decode(text)], bytes, text);
  const refused = ['A=', '=', 'QUJ', 'QU!D', 'QQ=', 'QUJD\n', 'Q===', 'QU=D', ' QUJD', 'QQ=A', '====', 'QUJD====', 'QU-_',
    'QU\u0142D', 'QUJ\u0144', 12, null, undefined, {}];
  for (const bad of refused) {
    assert.equal(base64.decode(bad), null, String(bad));
  }
});

test('encodes any bytes, large ones too, as the decoder reads them back', () => {
  for (const length of [0, 1, 2, 3, 4, 100, 0x6000, 0x6001, 300000]) {
    const bytes = Uint8Array.from({length}, (_, i) => (i * 131 + (i >> 8)) & 0xff);
    const text = base64.encode(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), `length ${length}`);
    assert.deepEqual(base64.decode(text), bytes);
  }
});

test('takes the base64 part of a data address', () => {
  assert.equal(base64.fromDataUrl('data:audio/wav;base64,UklGRg=='), 'UklGRg==');
  assert.equal(base64.fromDataUrl('data:application/octet-stream;base64,'), '');
  for (const bad of ['data:text/plain,hello', 'UklGRg==', 'data:;base64', null]) {
    assert.equal(base64.fromDataUrl(bad), null, String(bad));
  }
});
