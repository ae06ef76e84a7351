#!/usr/bin/env node
// The page tests' own decoders (page_support.mjs), which judge every PNG and
// zip the page offers: their CRC-32 against known values, and a zip or a PNG
// with one byte changed refused, as a wrong CRC of the page's must be.
//
//   node test_support.mjs

import assert from 'node:assert/strict';
import {test} from 'node:test';
import zlib from 'node:zlib';

import {crc32, decodePng, makeZip, readZip} from './page_support.mjs';

test('CRC-32 of known inputs', () => {
  const cases = [
    ['', 0],
    ['a', 0xe8b7be43],
    ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
  ];
  for (const [text, expected] of cases) {
    assert.equal(crc32(Buffer.from(text, 'latin1')), expected, JSON.stringify(text));
  }
});

test('a zip made here reads back; an entry whose CRC-32 does not match is refused', () => {
  const entries = [['a.txt', Buffer.from('cave '.repeat(100))], ['b.bin', Buffer.alloc(3, 7)]];
  const zip = makeZip(entries);
  const files = readZip(zip);
  assert.deepEqual([...files.keys()], ['a.txt', 'b.bin']);
  for (const [name, bytes] of entries) {
    assert.deepEqual(files.get(name), bytes, name);
  }
  // The first central directory entry's CRC, one bit off: the bytes
  // inflate as before, and only the CRC tells them wrong.
  const spoiled = Buffer.from(zip);
  const directory = spoiled.readUInt32LE(spoiled.length - 22 + 16);
  spoiled[directory + 16] ^= 1;
  assert.throws(() => readZip(spoiled), /a\.txt: size or CRC does not match/);
});

test('a PNG with a changed byte in a chunk is refused', () => {
  // A 2 x 1 8-bit RGB PNG, made here chunk by chunk.
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0);
  header.writeUInt32BE(1, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.from([0, 255, 0, 0, 0, 0, 255]);
  const png = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                             chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)),
                             chunk('IEND', Buffer.alloc(0))]);
  assert.deepEqual([...decodePng(png).rgba], [255, 0, 0, 255, 0, 0, 255, 255]);
  const spoiled = Buffer.from(png);
  spoiled[8 + 8 + 3] ^= 1;  // the width's low byte, inside IHDR
  assert.throws(() => decodePng(spoiled), /IHDR: cut short or its CRC does not match/);
});
