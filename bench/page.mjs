#!/usr/bin/env node
// Measures the page in headless Chromium and Firefox ESR (bench/page.sh
// builds the site and starts this; see there for the targets and the
// settings).
//
//   node bench/page.mjs SITE NODE_MODULES
//
// Prints the site's size raw and gzipped and, for each browser, the
// load-and-compile times of fresh loads, the pick-to-picture times of
// repeated picks of the sample, a 200 MB dump's time and the memory the
// browser keeps after it, 50 files at once, and (Chromium) the longest
// main-thread task of those, with the targets; exits 3 when one is missed.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {findBrowser, launchBrowser, serveSite, treeMemory} from '../tests/web/page_support.mjs';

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
const LARGE_BYTES = Number(process.env.LARGE_MB || 200) * 1024 * 1024;

const LARGE_NAME = (process.env.LARGE_MB || 200) + ' MB';
// 200 KB, and the manifest's screenshot, the game's cave table in the program, the companion
// in the page's module and the page's view of them (doc/performance.md says how much each).
const TARGET_GZIP_BYTES = 255 * 1000;
const TARGET_PICK_MS = 15;
const TARGET_TASK_MS = 50;
const TARGET_LOAD_MS = 1000;
// After the large dump the browser holds at most this much more than before
// it; while it is drawn, at most 1.5 times the dump and 64 MB more.
const TARGET_MEMORY_MB = 250;
const TARGET_PEAK_MB = 1.5 * LARGE_BYTES / 1e6 + 64;
const BROWSERS = (process.env.BROWSERS || 'chromium firefox').split(/\s+/).filter(Boolean);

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
    if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.quorvexLongest = Math.max(window.quorvexLongest, entry.duration);
        }
      }).observe({type: 'longtask'});
    }
  });
  await page.goto(origin + '/', {waitUntil: 'load'});
  await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
  return page;
}

// Picks the files and waits until the page has drawn them.
async function pick(page, files, timeout) {
  const before = await page.evaluate(() => Number(document.body.dataset.renders));
  const input = await page.$('#dump');
  await input.uploadFile(...files);
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {timeout},
                             before);
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'drawn') {
    throw new Error(path.basename(files[0]) + ' ended as ' + state);
  }
}

// One browser's figures: loads, picks of the sample, the 200 MB dump, 50
// files. Long tasks are Chromium's alone (Firefox has no such entries).
async function measureBrowser(kind, origin, work) {
  const executable = findBrowser(kind);
  const browser = await launchBrowser(puppeteer, kind, executable);
  const longTasks = kind === 'chromium';
  try {
    const loads = [];
    for (let i = 0; i < LOADS; ++i) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, origin);
      loads.push((await measures(page, 'quorvex-load-and-compile'))[0]);
      await context.close();
    }

    // Pick to picture: the sample picked through the file input again and
    // again on one page; the page measures from the input's change event to
    // the frame after the picture was drawn.
    const context = await browser.createBrowserContext();
    const page = await openPage(context, origin);
    for (let i = 0; i < PICKS; ++i) {
      // A user picks at any moment of the screen's frame: a wait of up to a
      // frame (60 Hz) keeps the bench's picks from following the frames.
      await new Promise((resolve) => setTimeout(resolve, 20 + Math.random() * 17));
      await pick(page, [SAMPLE], 20000);
    }
    const picks = await measures(page, 'quorvex-pick-to-picture');
    const runs = await measures(page, 'quorvex-run');
    const paints = await measures(page, 'quorvex-pick-to-paint');
    await context.close();

    // The 200 MB dump (the sample, then zeros): the longest main-thread task
    // from the pick to the picture, each draw on a fresh page, and the
    // browser's memory then beside before the pick.
    const large = path.join(work, 'large.bin');
    fs.copyFileSync(SAMPLE, large);
    fs.truncateSync(large, LARGE_BYTES);
    const tasks = [];
    const largePicks = [];
    const grown = [];
    const peaks = [];
    for (let i = 0; i < LARGE; ++i) {
      const fresh = await browser.createBrowserContext();
      const largePage = await openPage(fresh, origin);
      await largePage.evaluate(() => {
        window.quorvexLongest = 0;
      });
      const before = treeMemory(browser.process().pid);
      // The browser's memory every 20 ms from the pick until the picture is
      // shown and its downloads made: the largest is the peak.
      let peak = before;
      const sampler = setInterval(() => {
        peak = Math.max(peak, treeMemory(browser.process().pid));
      }, 20);
      try {
        await pick(largePage, [large], 120000);
      } finally {
        clearInterval(sampler);
      }
      // The picture shown, its downloads made: what the browser still holds.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const after = treeMemory(browser.process().pid);
      grown.push((after - before) / 1e6);
      peaks.push((Math.max(peak, after) - before) / 1e6);
      tasks.push(await largePage.evaluate(() => window.quorvexLongest));
      largePicks.push((await measures(largePage, 'quorvex-pick-to-picture'))[0]);
      await fresh.close();
    }

    // 50 files at once: the longest main-thread task until all are shown.
    const many = [];
    for (let i = 0; i < 50; ++i) {
      const file = path.join(work, 'many', 'cave' + i + '.bin');
      fs.mkdirSync(path.dirname(file), {recursive: true});
      fs.copyFileSync(SAMPLE, file);
      many.push(file);
    }
    const manyContext = await browser.createBrowserContext();
    const manyPage = await openPage(manyContext, origin);
    await manyPage.evaluate(() => {
      window.quorvexLongest = 0;
    });
    const manyStarted = Date.now();
    await pick(manyPage, many, 120000);
    const manyTook = Date.now() - manyStarted;
    const manyTask = await manyPage.evaluate(() => window.quorvexLongest);
    await manyContext.close();
    return {kind, executable, version: await browser.version(), loads, picks, runs, paints,
            tasks, largePicks, grown, peaks, manyTook, manyTask, longTasks};
  } finally {
    await browser.close();
  }
}

async function main() {
  const server = await serveSite(site, process.env.PYTHON || 'python3');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-bench-'));
  const results = [];
  try {
    for (const kind of BROWSERS) {
      results.push(await measureBrowser(kind, server.origin, work));
    }
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
    server.close();
  }

  const size = siteBytes(site);
  const cpu = (os.cpus()[0] || {}).model || 'unknown';
  console.log('== machine');
  console.log('cpu:        ' + cpu + ', ' + os.cpus().length + ' cores');
  for (const result of results) {
    console.log('browser:    ' + result.executable + ' (' + result.version + '), headless');
  }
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

  let missed = false;
  const verdict = (ok) => {
    missed = missed || !ok;
    return ok ? 'met' : 'MISSED';
  };
  const targets = ['== targets',
                   'site, gzipped        ' + (size.gzipped / 1000).toFixed(1) + ' KB <= ' +
                       TARGET_GZIP_BYTES / 1000 + ' KB: ' +
                       verdict(size.gzipped <= TARGET_GZIP_BYTES) + ' (raw ' +
                       (size.total / 1000).toFixed(1) + ' KB)'];
  for (const result of results) {
    const row = (name, values, digits) => console.log(
        name.padEnd(34) + median(values).toFixed(digits).padStart(12) +
        Math.min(...values).toFixed(digits).padStart(10) +
        Math.max(...values).toFixed(digits).padStart(10) + String(values.length).padStart(8));
    console.log('== ' + result.kind);
    console.log('measure'.padEnd(34) + 'median'.padStart(12) + 'min'.padStart(10) +
                'max'.padStart(10) + 'count'.padStart(8));
    row('load and compile (ms)', result.loads, 2);
    row('pick to picture (ms)', result.picks, 2);
    row('  of which the run (ms)', result.runs, 2);
    row('  to the canvas painted (ms)', result.paints, 2);
    row(LARGE_NAME + ': pick to picture (ms)', result.largePicks, 2);
    row(LARGE_NAME + ': memory at its peak (MB)', result.peaks, 0);
    row(LARGE_NAME + ': memory kept after (MB)', result.grown, 0);
    if (result.longTasks) {
      row(LARGE_NAME + ': longest main task (ms)', result.tasks, 0);
    }
    console.log('50 files: all shown in ' + result.manyTook + ' ms' +
                (result.longTasks ? ', longest main task ' + result.manyTask.toFixed(0) + ' ms' :
                                    ''));
    console.log();
    targets.push(result.kind.padEnd(9) + 'pick to picture median ' + median(result.picks)
        .toFixed(2) + ' ms <= ' + TARGET_PICK_MS + ' ms: ' +
        verdict(median(result.picks) <= TARGET_PICK_MS));
    targets.push(result.kind.padEnd(9) + 'load and compile median ' + median(result.loads)
        .toFixed(2) + ' ms <= ' + TARGET_LOAD_MS + ' ms: ' +
        verdict(median(result.loads) <= TARGET_LOAD_MS));
    if (result.longTasks) {
      const longest = Math.max(...result.tasks, result.manyTask);
      targets.push(result.kind.padEnd(9) + 'longest main-thread task (' + LARGE_NAME +
                   ', 50 files) ' + longest.toFixed(0) + ' ms < ' + TARGET_TASK_MS + ' ms: ' +
                   verdict(longest < TARGET_TASK_MS) + ' (0: none of 50 ms or more)');
    }
    targets.push(result.kind.padEnd(9) + 'memory at the peak of the ' + LARGE_NAME + ' dump ' +
                 Math.max(...result.peaks).toFixed(0) + ' MB <= ' + TARGET_PEAK_MB.toFixed(0) +
                 ' MB: ' + verdict(Math.max(...result.peaks) <= TARGET_PEAK_MB));
    targets.push(result.kind.padEnd(9) + 'memory kept after the ' + LARGE_NAME + ' dump ' +
                 Math.max(...result.grown).toFixed(0) + ' MB <= ' + TARGET_MEMORY_MB + ' MB: ' +
                 verdict(Math.max(...result.grown) <= TARGET_MEMORY_MB));
  }
  console.log(targets.join('\n'));
  return missed ? 3 : 0;
}

main().then((status) => process.exit(status), (failure) => {
  console.error('bench/page: ' + (failure.stack || failure));
  process.exit(1);
});
