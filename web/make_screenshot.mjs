#!/usr/bin/env node
// Writes the manifest's screenshot: the sample's cave as quorvex draws it,
// its bitmap turned into a 16-colour PNG at 1 x (picture.js writes it, with
// node's deflate), a fraction of a browser's own screenshot of the page.
//
//   node make_screenshot.mjs SAMPLE_BMP OUTPUT_PNG

import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const {readBitmap, encodePng} = createRequire(import.meta.url)(path.join(here, 'picture.js'));

const [bmpPath, pngPath] = process.argv.slice(2);
if (!pngPath) {
  console.error('usage: node make_screenshot.mjs SAMPLE_BMP OUTPUT_PNG');
  process.exit(2);
}
const picture = readBitmap(fs.readFileSync(bmpPath));
fs.writeFileSync(pngPath, encodePng(picture, picture.palette, 1,
                                    (raw) => zlib.deflateSync(raw, {level: 9})));
