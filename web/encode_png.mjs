// The program's PNG encoder (quorvex-encode-png, a node build) for the
// scripts that make PNGs outside the page: the build's icons and the
// documents' screenshots.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// picture: {width, height, codes} (one colour code a pixel, top row first);
// palette: 16 [r, g, b]; scale: every pixel a scale x scale square. Returns
// the PNG's bytes. tool: the encoder's .js, run by this node.
export function encodePng(tool, picture, palette, scale) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-png-'));
  try {
    const codes = path.join(folder, 'codes');
    const png = path.join(folder, 'picture.png');
    fs.writeFileSync(codes, picture.codes);
    const colours = palette.map(([r, g, b]) =>
      ((r << 16) | (g << 8) | b).toString(16).padStart(6, '0')).join(',');
    execFileSync(process.execPath, ['--no-experimental-fetch', tool, codes, String(picture.width),
                                    String(picture.height), String(scale), colours, png],
                 {stdio: ['ignore', 'ignore', 'inherit']});
    return fs.readFileSync(png);
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}
