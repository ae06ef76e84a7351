#!/usr/bin/env node
// Measures the page in headless Chromium (bench/page.sh builds the site and
// starts this; see there for the targets and the settings).
//
//   node bench/page.mjs SITE NODE_MODULES
//
// Prints the site's size raw and gzipped, the load-and-compile times of
// fresh loads, the pick-to-picture times of repeated picks of the sample and
// the longest main-thread task while a 200 MB dump is drawn, with the
// targets, and exits 3 when one is missed.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {findBrowser, launchBrowser, serveSite} from '../tests/web/page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, modules] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !modules) {
  console.error('usage: node bench/page.mjs SITE NODE_MODULES');
  process.exit(1);
}
const puppeteer = createRequire(path.join(modules, 'index.js'))('puppeteer-core');

const LOADS = Number(process.env.LOADS || 20);
const PICKS = Number(process.env.PICKS || 50);
const LARGE = Number(process.env.LARGE || 3);
const SAMPLE = process.env.SAMPLE || path.join(here, '..', 'samples', 'sample.bin');
const LARGE_BYTES = 200 * 1024 * 1024;

const TARGET_GZIP_BYTES = 200 * 1000;
const TARGET_PICK_MS = 15;
const TARGET_TASK_MS = 50;
const TARGET_LOAD_MS = 1000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

function siteBytes(folder) {
  const files = [];
  for (const name of fs.readdirSync(folder).sort()) {
    const bytes = fs.readFileSync(path.join(folder, name));
    files.push([name, bytes.length, zlib.gzipSync(bytes, {level: 9}).length]);
  }
  const total = files.reduce((sum, file) => sum + file[1], 0);
  const gzipped = files.reduce((sum, file) => sum + file[2], 0);
  return {total, gzipped, files};
}

// Entries of a performance measure, as durations in milliseconds.
async function measures(page, name) {
  return page.evaluate(
      (n) => performance.getEntriesByName(n, 'measure').map((entry) => entry.duration), name);
}

async function openPage(context, origin) {
  const page = await context.newPage();
  await page.setViewport({width: 1280, height: 800});
  // Every long task of the main thread, from the start.
  await page.evaluateOnNewDocument(() => {
    window.quorvexLongest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.quorvexLongest = Math.max(window.quorvexLongest, entry.duration);
      }
    }).observe({type: 'longtask'});
  });
  await page.goto(origin + '/', {waitUntil: 'load'});
  await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
  return page;
}

// Picks the file and waits until the page has drawn it.
async function pick(page, file, timeout) {
  const before = await page.evaluate(() => Number(document.body.dataset.renders));
  const input = await page.$('#dump');
  await input.uploadFile(file);
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {timeout},
                             before);
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'drawn') {
    throw new Error(path.basename(file) + ' ended as ' + state);
  }
}

async function main() {
  const server = await serveSite(site, process.env.PYTHON || 'python3');
  const chromium = findBrowser('chromium');
  const browser = await launchBrowser(puppeteer, 'chromium', chromium);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-bench-'));
  try {
    // Load and compile: from the start of navigation to the program compiled
    // and the page ready, each in a fresh browser context (empty cache).
    const loads = [];
    for (let i = 0; i < LOADS; ++i) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, server.origin);
      loads.push((await measures(page, 'quorvex-load-and-compile'))[0]);
      await context.close();
    }

    // Pick to picture: the sample picked through the file input again and
    // again on one page; the page measures from the input's change event to
    // the frame after the picture was drawn.
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.origin);
    for (let i = 0; i < PICKS; ++i) {
      // A user picks at any moment of the screen's frame: a wait of up to a
      // frame (60 Hz) keeps the bench's picks from following the frames.
      await new Promise((resolve) => setTimeout(resolve, 20 + Math.random() * 17));
      await pick(page, SAMPLE, 20000);
    }
    const picks = await measures(page, 'quorvex-pick-to-picture');
    const runs = await measures(page, 'quorvex-run');
    const paints = await measures(page, 'quorvex-pick-to-paint');
    await context.close();

    // The 200 MB dump (the sample, then zeros): the longest main-thread task
    // from the pick to the picture, each draw on a fresh page.
    const large = path.join(work, 'large.bin');
    fs.copyFileSync(SAMPLE, large);
    fs.truncateSync(large, LARGE_BYTES);
    const tasks = [];
    const largePicks = [];
    for (let i = 0; i < LARGE; ++i) {
      const fresh = await browser.createBrowserContext();
      const largePage = await openPage(fresh, server.origin);
      await largePage.evaluate(() => {
        window.quorvexLongest = 0;
      });
      await pick(largePage, large, 120000);
      tasks.push(await largePage.evaluate(() => window.quorvexLongest));
      largePicks.push((await measures(largePage, 'quorvex-pick-to-picture'))[0]);
      await fresh.close();
    }
    const version = await browser.version();

    const size = siteBytes(site);
    const cpu = (os.cpus()[0] || {}).model || 'unknown';
    console.log('== machine');
    console.log('cpu:        ' + cpu + ', ' + os.cpus().length + ' cores');
    console.log('browser:    ' + chromium + ' (' + version + '), headless');
    console.log('site:       ' + site);
    console.log();
    console.log('== site' + ' '.repeat(17) + 'raw (bytes)'.padStart(12) + 'gzip -9'.padStart(10));
    for (const [name, bytes, gzipped] of size.files) {
      console.log('  ' + name.padEnd(22) + String(bytes).padStart(12) +
                  String(gzipped).padStart(10));
    }
    console.log('  ' + 'total'.padEnd(22) + String(size.total).padStart(12) +
                String(size.gzipped).padStart(10));
    console.log();
    const row = (name, values) => console.log(
        name.padEnd(30) + median(values).toFixed(2).padStart(12) +
        Math.min(...values).toFixed(2).padStart(10) + Math.max(...values).toFixed(2).padStart(10) +
        String(values.length).padStart(8));
    console.log('measure'.padEnd(30) + 'median (ms)'.padStart(12) + 'min'.padStart(10) +
                'max'.padStart(10) + 'count'.padStart(8));
    row('load and compile', loads);
    row('pick to picture', picks);
    row('  of which the run', runs);
    row('  to the canvas painted', paints);
    row('200 MB: pick to picture', largePicks);
    row('200 MB: longest main task', tasks);
    console.log();

    let missed = false;
    const verdict = (ok) => {
      missed = missed || !ok;
      return ok ? 'met' : 'MISSED';
    };
    console.log('== targets');
    console.log('site, gzipped     ' + (size.gzipped / 1000).toFixed(1) + ' KB <= 200 KB: ' +
                verdict(size.gzipped <= TARGET_GZIP_BYTES) + ' (raw ' +
                (size.total / 1000).toFixed(1) + ' KB)');
    console.log('pick to picture   median ' + median(picks).toFixed(2) + ' ms <= ' +
                TARGET_PICK_MS + ' ms: ' + verdict(median(picks) <= TARGET_PICK_MS));
    console.log('200 MB dump       longest main-thread task ' + Math.max(...tasks).toFixed(0) +
                ' ms < ' + TARGET_TASK_MS + ' ms: ' +
                verdict(Math.max(...tasks) < TARGET_TASK_MS) + ' (0: none of 50 ms or more)');
    console.log('load and compile  median ' + median(loads).toFixed(2) + ' ms <= ' +
                TARGET_LOAD_MS + ' ms: ' + verdict(median(loads) <= TARGET_LOAD_MS) +
                ' (slowest ' + Math.max(...loads).toFixed(2) + ' ms)');
    return missed ? 3 : 0;
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
    await browser.close();
    server.close();
  }
}

main().then((status) => process.exit(status), (failure) => {
  console.error('bench/page: ' + (failure.stack || failure));
  process.exit(1);
});
