#!/usr/bin/env node
// Takes the page's screenshots for doc/: headless Chromium at a desktop's
// 1366 x 768 and a phone's 390 x 844, after the sample, a refusal, several
// files, the wrong version and the sample's All caves.
//
//   node tests/web/screenshots.mjs SITE NODE_MODULES OUTPUT_FOLDER
//
// Writes page-desktop-sample.png ... page-phone-version.png there, each in
// 16 colours by the program's PNG encoder, the node build beside the site's
// folder (SITE/../web/quorvex-encode-png.js). Not a test: a person looks at
// the pictures.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {encodePng} from '../../web/encode_png.mjs';
import {decodePng, findBrowser, launchBrowser, serveSite} from './page_support.mjs';

// The screenshot in its 16 most common colours (the cave's, the page's ink
// and paper), every pixel the nearest of them: a 4-bit PNG, a fraction of
// the browser's own.
function sixteenColours(png) {
  const {width, height, rgba} = decodePng(png);
  const counts = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const rgb = rgba.readUIntBE(i, 3);
    counts.set(rgb, (counts.get(rgb) || 0) + 1);
  }
  const palette = [...counts.entries()].sort((a, b) => b[1] - a[1]).slice(0, 16)
                      .map(([rgb]) => [rgb >> 16, (rgb >> 8) & 255, rgb & 255]);
  const nearest = new Map();
  const codes = new Uint8Array(width * height);
  for (let i = 0; i < codes.length; ++i) {
    const rgb = rgba.readUIntBE(4 * i, 3);
    let code = nearest.get(rgb);
    if (code === undefined) {
      let best = Infinity;
      palette.forEach(([r, g, b], index) => {
        const distance = (r - (rgb >> 16)) ** 2 + (g - ((rgb >> 8) & 255)) ** 2 +
            (b - (rgb & 255)) ** 2;
        if (distance < best) {
          best = distance;
          code = index;
        }
      });
      nearest.set(rgb, code);
    }
    codes[i] = code;
  }
  while (palette.length < 16) {
    palette.push([0, 0, 0]);
  }
  return encodePng(encoder, {width, height, codes}, palette, 1);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const [site, modules, output] = process.argv.slice(2).map((p) => path.resolve(p));
const encoder = site && path.join(site, '..', 'web', 'quorvex-encode-png.js');
if (!output) {
  console.error('usage: node screenshots.mjs SITE NODE_MODULES OUTPUT_FOLDER');
  process.exit(2);
}
const puppeteer = createRequire(path.join(modules, 'index.js'))('puppeteer-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-shots-'));
const sample = path.join(root, 'samples', 'sample.bin');
const file = (name, bytes) => {
  const at = path.join(work, name);
  fs.writeFileSync(at, bytes);
  return at;
};
const snapshot = file('cave.vsf', zlib.gunzipSync(fs.readFileSync(
    path.join(root, 'tests', 'fixtures', 'vice', '3.8-x64.vsf.gz'))));
const short = file('short.bin', Buffer.alloc(1000));
const fan = path.join(root, 'tests', 'fixtures', 'fan', 'x64sc.vsz');

// [name, switches, files (none: the sample button), a button pressed then]
const STATES = [
  ['sample', '', null, null],
  ['refusal', '', [short], null],
  ['files', '', [sample, snapshot, fan, short], null],
  ['version', '/v:2', null, null],
  ['caves', '', null, '#gallery .all-caves-button'],
];
const LAYOUTS = [
  ['desktop', {width: 1366, height: 768}],
  ['phone', {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1}],
];

const server = await serveSite(site, 'python3');
const browser = await launchBrowser(puppeteer, 'chromium', findBrowser('chromium'));
try {
  for (const [layout, viewport] of LAYOUTS) {
    for (const [state, switches, files, then] of STATES) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(viewport);
      await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
      await page.goto(server.origin + '/', {waitUntil: 'load'});
      await page.waitForSelector('body[data-state="ready"]');
      await page.type('#switches', switches);
      if (files) {
        await (await page.$('#dump')).uploadFile(...files);
      } else {
        await page.click('#sample');
      }
      await page.waitForFunction(() => Number(document.body.dataset.renders) > 0);
      await page.evaluate(() => window.scrollTo(0, 0));
      if (then) {
        // The All caves dialog, once its sheet is shown.
        await page.click(then);
        await page.waitForFunction(() => document.getElementById('all-caves').dataset.shown &&
                                         document.getElementById('caves-sheet').complete);
      }
      const shot = path.join(output, 'page-' + layout + '-' + state + '.png');
      fs.writeFileSync(shot, sixteenColours(Buffer.from(await page.screenshot())));
      console.log(shot + ': ' + fs.statSync(shot).size + ' bytes');
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
}
