#!/usr/bin/env node
// Draws the page's icons: a diamond on the C64's blue, 16 x 16 cells in C64
// colours, as an SVG and as PNGs of 192 and 512 pixels, and a maskable PNG
// of 512 whose diamond keeps to the middle that every mask shows (the
// program's PNG encoder writes them).
//
//   node make_icons.mjs OUTPUT_FOLDER ENCODER
//
// ENCODER: the node build of quorvex-encode-png.

import fs from 'node:fs';
import path from 'node:path';
import {encodePng} from './encode_png.mjs';

const [folder, encoder] = process.argv.slice(2);
if (!encoder) {
  console.error('usage: node make_icons.mjs OUTPUT_FOLDER ENCODER');
  process.exit(2);
}

// . blue, o light blue, c cyan, w white, k black
// The diamond's outline is symmetric about the middle of the 16 columns
// (between 7 and 8); its light falls from the top left.
const ROWS = [
  '................',
  '................',
  '.....kkkkkk.....',
  '....kwwccock....',
  '...kwccccoock...',
  '..kwccccccoock..',
  '.kkkkkkkkkkkkkk.',
  '..kwccccccoock..',
  '...kwccccoock...',
  '....kwccoock....',
  '.....kwcock.....',
  '......kwok......',
  '.......kk.......',
  '................',
  '................',
  '................',
].map((row) => row.padEnd(16, '.').slice(0, 16));
const CODES = {'.': 6, 'o': 14, 'c': 3, 'w': 1, 'k': 0};
const COLOURS = {0: '#000000', 1: '#ffffff', 3: '#7abfc7', 6: '#3e31a2', 14: '#7c70da'};
const PALETTE = Array.from({length: 16}, (_, i) => {
  const hex = COLOURS[i] || '#000000';
  return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
});

const codes = Uint8Array.from(ROWS.join('').split(''), (cell) => CODES[cell]);
const picture = {width: 16, height: 16, codes};
fs.mkdirSync(folder, {recursive: true});
for (const size of [192, 512]) {
  const png = encodePng(encoder, picture, PALETTE, size / 16);
  fs.writeFileSync(path.join(folder, 'icon-' + size + '.png'), png);
}
// The maskable icon: the same cells in the middle of 32 x 32, so that the
// diamond lies well inside the circle of 80 % that any mask leaves.
const wide = new Uint8Array(32 * 32).fill(CODES['.']);
for (let y = 0; y < 16; ++y) {
  wide.set(codes.subarray(16 * y, 16 * y + 16), 32 * (y + 8) + 8);
}
fs.writeFileSync(path.join(folder, 'icon-maskable-512.png'),
                 encodePng(encoder, {width: 32, height: 32, codes: wide}, PALETTE, 16));
const cells = [];
ROWS.forEach((row, y) => row.split('').forEach((cell, x) => {
  if (cell !== '.') {
    cells.push('<rect x="' + x + '" y="' + y + '" width="1" height="1" fill="' +
               COLOURS[CODES[cell]] + '"/>');
  }
}));
fs.writeFileSync(path.join(folder, 'icon.svg'),
                 '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" ' +
                     'shape-rendering="crispEdges"><rect width="16" height="16" fill="' +
                     COLOURS[6] + '"/>' + cells.join('') + '</svg>\n');
