#!/usr/bin/env node
// Writes the manifest's screenshot: the sample's cave as quorvex draws it,
// its bitmap turned into a 16-colour PNG at 1 x by the program's PNG
// encoder, deflated to the smallest, a fraction of a browser's own
// screenshot of the page.
//
//   node make_screenshot.mjs SAMPLE_BMP OUTPUT_PNG ENCODER
//
// ENCODER: the node build of quorvex-encode-png.

import fs from 'node:fs';

import {encodePng} from './encode_png.mjs';
import {pixelsOfBitmap} from './picture.js';

const [bmpPath, pngPath, encoder] = process.argv.slice(2);
if (!encoder) {
  console.error('usage: node make_screenshot.mjs SAMPLE_BMP OUTPUT_PNG ENCODER');
  process.exit(2);
}
const {width, height, codes, palette} = pixelsOfBitmap(new Uint8Array(fs.readFileSync(bmpPath)));
fs.writeFileSync(pngPath, encodePng(encoder, {width, height, codes}, palette, 1));
