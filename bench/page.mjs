#!/usr/bin/env node
// Measures the page in headless Chromium (bench/page.sh builds the site and
// starts this; see there for the targets and the settings).
//
//   node bench/page.mjs SITE NODE_MODULES
//
// Prints the site's size, the load-and-compile times of fresh loads and the
// pick-to-picture times of repeated picks of the sample, with the targets,
// and exits 3 when one is missed.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {findChromium, launchChromium, serveSite} from '../tests/web/page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, modules] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !modules) {
  console.error('usage: node bench/page.mjs SITE NODE_MODULES');
  process.exit(1);
}
const puppeteer = createRequire(path.join(modules, 'index.js'))('puppeteer-core');

const LOADS = Number(process.env.LOADS || 20);
const PICKS = Number(process.env.PICKS || 50);
const SAMPLE = process.env.SAMPLE || path.join(here, '..', 'samples', 'sample.bin');

const TARGET_SITE_BYTES = 1.5 * 1000 * 1000;
const TARGET_PICK_MS = 100;
const TARGET_LOAD_MS = 1000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

function siteBytes(folder) {
  let total = 0;
  const files = [];
  for (const name of fs.readdirSync(folder)) {
    const size = fs.statSync(path.join(folder, name)).size;
    files.push([name, size]);
    total += size;
  }
  return {total, files};
}

// Entries of a performance measure, as durations in milliseconds.
async function measures(page, name) {
  return page.evaluate(
      (n) => performance.getEntriesByName(n, 'measure').map((entry) => entry.duration), name);
}

async function main() {
  const server = await serveSite(site, process.env.PYTHON || 'python3');
  const chromium = findChromium();
  const browser = await launchChromium(puppeteer, chromium);
  try {
    // Load and compile: from the start of navigation to the program compiled
    // and the page ready, each in a fresh browser context (empty cache).
    const loads = [];
    for (let i = 0; i < LOADS; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(server.origin + '/', {waitUntil: 'load'});
      await page.waitForFunction(
          () => performance.getEntriesByName('quorvex-load-and-compile', 'measure').length > 0,
          {timeout: 20000});
      loads.push((await measures(page, 'quorvex-load-and-compile'))[0]);
      await context.close();
    }

    // Pick to picture: the sample picked through the file input again and
    // again on one page; the page measures from the input's change event to
    // the frame after the picture was drawn.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 1280, height: 900});
    await page.goto(server.origin + '/', {waitUntil: 'load'});
    await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-bench-'));
    try {
      for (let i = 0; i < PICKS; ++i) {
        // A file of a new name each time, so that the input changes.
        const copy = path.join(work, 'sample-' + i + '.bin');
        fs.copyFileSync(SAMPLE, copy);
        const input = await page.$('#dump');
        await input.uploadFile(copy);
        await page.waitForFunction(
            (n) => performance.getEntriesByName('quorvex-pick-to-picture', 'measure').length > n &&
                Number(document.body.dataset.renders) > n,
            {timeout: 20000}, i);
        const state = await page.evaluate(() => document.body.dataset.state);
        if (state !== 'drawn') {
          throw new Error('pick ' + i + ' ended as ' + state);
        }
      }
    } finally {
      fs.rmSync(work, {recursive: true, force: true});
    }
    const picks = await measures(page, 'quorvex-pick-to-picture');
    const runs = await measures(page, 'quorvex-run');
    const version = await browser.version();
    await context.close();

    const size = siteBytes(site);
    const cpu = (os.cpus()[0] || {}).model || 'unknown';
    console.log('== machine');
    console.log('cpu:        ' + cpu + ', ' + os.cpus().length + ' cores');
    console.log('browser:    ' + chromium + ' (' + version + '), headless');
    console.log('site:       ' + site);
    console.log();
    console.log('== site, uncompressed');
    for (const [name, bytes] of size.files) {
      console.log('  ' + name.padEnd(22) + String(bytes).padStart(10) + ' bytes');
    }
    console.log('  ' + 'total'.padEnd(22) + String(size.total).padStart(10) + ' bytes');
    console.log();
    const row = (name, values) => console.log(
        name.padEnd(24) + median(values).toFixed(2).padStart(12) +
        Math.min(...values).toFixed(2).padStart(10) + Math.max(...values).toFixed(2).padStart(10) +
        String(values.length).padStart(8));
    console.log('measure'.padEnd(24) + 'median (ms)'.padStart(12) + 'min'.padStart(10) +
                'max'.padStart(10) + 'count'.padStart(8));
    row('load and compile', loads);
    row('pick to picture', picks);
    row('  of which the run', runs);
    console.log();

    let missed = false;
    const verdict = (ok) => {
      missed = missed || !ok;
      return ok ? 'met' : 'MISSED';
    };
    console.log('== targets');
    console.log('site size        ' + (size.total / 1e6).toFixed(3) + ' MB <= 1.5 MB: ' +
                verdict(size.total <= TARGET_SITE_BYTES));
    console.log('pick to picture  median ' + median(picks).toFixed(2) + ' ms <= ' +
                TARGET_PICK_MS + ' ms: ' + verdict(median(picks) <= TARGET_PICK_MS));
    console.log('load and compile median ' + median(loads).toFixed(2) + ' ms <= ' +
                TARGET_LOAD_MS + ' ms: ' + verdict(median(loads) <= TARGET_LOAD_MS) +
                ' (slowest ' + Math.max(...loads).toFixed(2) + ' ms)');
    return missed ? 3 : 0;
  } finally {
    await browser.close();
    server.close();
  }
}

main().then((status) => process.exit(status), (failure) => {
  console.error('bench/page: ' + (failure.stack || failure));
  process.exit(1);
});
