#!/usr/bin/env node
// The page in a real browser: the system's Chromium, headless, driven by
// puppeteer-core, the site served by "python3 -m http.server" on 127.0.0.1.
// Each case drives the page as a user would (file input, drop, keyboard) and
// compares what it shows and offers for download with what the native
// quorvex prints and writes for the same file and switches.
//
//   node test_page.mjs --site DIR --native QUORVEX --modules DIR
//                      [--chromium PATH] [--python PATH] [CASE ...]
//
//   --site      the web build's site folder
//   --native    a native quorvex, the reference for reports and bitmaps
//   --modules   the node_modules folder that holds puppeteer-core
//   --chromium  the browser (default: chromium or chromium-browser on PATH,
//               or $CHROMIUM)
//   CASE        run only the cases whose names contain one of these words
//
// Prints one line per case and "N passed, N failed"; exit status 0 when
// every case passed.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {decodePng, findChromium, launchChromium, pixelsOfBmp, serveSite} from './page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

function parseArguments(argv) {
  const options = {only: []};
  for (let i = 0; i < argv.length; ++i) {
    const word = argv[i];
    if (word.startsWith('--')) {
      options[word.slice(2)] = argv[++i];
    } else {
      options.only.push(word);
    }
  }
  for (const needed of ['site', 'native', 'modules']) {
    if (!options[needed]) {
      console.error('test_page: --' + needed + ' is required');
      process.exit(2);
    }
  }
  for (const name of ['site', 'native', 'modules', 'chromium']) {
    if (options[name] && options[name].includes('/')) {
      options[name] = path.resolve(options[name]);
    }
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const require = createRequire(path.join(path.resolve(options.modules), 'index.js'));
const puppeteer = require('puppeteer-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-'));
const SAMPLE = path.join(root, 'samples', 'sample.bin');
const FIXTURES = path.join(root, 'tests', 'fixtures', 'vice');

// ---- The reference ---------------------------------------------------------------

// Runs the native quorvex on a copy of the file named `name` in a folder
// "input" of its own, as the page runs it. Returns its status, its report
// with the folder's path cut down to the page's "/input/...", and its bitmap.
// The page shows both streams as one report: standard error's lines (the
// version hint) come after standard output's.
let nativeRuns = 0;
function nativeRun(source, name, switches) {
  const base = path.join(work, 'native' + ++nativeRuns);
  fs.mkdirSync(path.join(base, 'input'), {recursive: true});
  fs.mkdirSync(path.join(base, 'output'));
  const input = path.join(base, 'input', name);
  fs.copyFileSync(source, input);
  const output = path.join(base, 'output', 'out.bmp');
  const run = spawnSync(options.native, [...switches, input, output],
                        {cwd: path.join(base, 'input'), encoding: 'latin1'});
  const status = run.status;
  return {
    status: status,
    report: (run.stdout + run.stderr).split(base).join(''),
    bmp: status === 0 ? fs.readFileSync(output) : null,
  };
}

function gunzipFixture(name, as) {
  const target = path.join(work, as);
  fs.writeFileSync(target, zlib.gunzipSync(fs.readFileSync(path.join(FIXTURES, name))));
  return target;
}

// ---- Test bookkeeping ------------------------------------------------------------

let passed = 0;
let failed = 0;
const cases = [];
function testCase(name, body) {
  cases.push({name, body});
}

class Failure extends Error {}
function check(condition, message) {
  if (!condition) {
    throw new Failure(message);
  }
}
function checkEqual(actual, expected, what) {
  if (actual !== expected) {
    throw new Failure(what + ':\n  expected ' + JSON.stringify(expected) + '\n  got      ' +
                      JSON.stringify(actual));
  }
}
function checkBytes(actual, expected, what) {
  check(actual !== null && actual !== undefined, what + ': no bytes');
  check(Buffer.compare(Buffer.from(actual), Buffer.from(expected)) === 0,
        what + ': ' + actual.length + ' bytes that differ from the reference\'s ' +
            expected.length);
}

// ---- Driving the page ------------------------------------------------------------

const problems = [];     // page errors, console errors, requests beyond the site
const requested = new Set();  // paths of the site that the page asked for
let server;
let browser;

async function openPage(viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport || {width: 1280, height: 900});
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || url.protocol === 'blob:') {
      request.continue();
      return;
    }
    if (url.origin !== server.origin) {
      problems.push('request beyond the site: ' + request.url());
      request.abort();
      return;
    }
    requested.add(url.pathname === '/' ? '/index.html' : url.pathname);
    request.continue();
  });
  // Counts the instances made of compiled modules, to tell a fresh instance
  // per render from one reused.
  await page.evaluateOnNewDocument(() => {
    const instantiate = WebAssembly.instantiate;
    window.quorvexTestInstances = 0;
    WebAssembly.instantiate = function (...args) {
      if (args[0] instanceof WebAssembly.Module) {
        ++window.quorvexTestInstances;
      }
      return instantiate.apply(this, args);
    };
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push('console error: ' + message.text());
    }
  });
  const downloads = path.join(work, 'downloads-' + Math.random().toString(36).slice(2));
  fs.mkdirSync(downloads);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allow', downloadPath: downloads, eventsEnabled: true,
                      browserContextId: context.id});
  const finished = new Map();
  const waiting = new Map();
  session.on('Browser.downloadWillBegin', (event) => {
    finished.set(event.guid, {name: event.suggestedFilename, done: false});
  });
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed' && finished.has(event.guid)) {
      const entry = finished.get(event.guid);
      entry.done = true;
      const resolve = waiting.get(event.guid);
      if (resolve) {
        resolve();
      }
    }
  });
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  await page.waitForSelector('body[data-state="ready"]', {timeout: 10000});
  return {
    page,
    context,
    // Activates the link with the keyboard (focus, Enter) and returns the
    // saved file's name and bytes.
    async download(selector) {
      const before = new Set(finished.keys());
      await page.focus(selector);
      await page.keyboard.press('Enter');
      const deadline = Date.now() + 10000;
      for (;;) {
        const fresh = [...finished.entries()].find(([guid]) => !before.has(guid));
        if (fresh && fresh[1].done) {
          const file = path.join(downloads, fresh[1].name);
          // The file is renamed into place as the download completes.
          for (let i = 0; i < 50 && !fs.existsSync(file); ++i) {
            await new Promise((resolve) => setTimeout(resolve, 20));
          }
          return {name: fresh[1].name, bytes: fs.readFileSync(file)};
        }
        check(Date.now() < deadline, 'no download from ' + selector);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
    async close() {
      await context.close();
    },
  };
}

// Waits until the page has finished one more render than `count`.
async function renderDone(page, count) {
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n, {timeout: 15000},
                             count);
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    report: document.getElementById('report').textContent,
    command: document.getElementById('command').textContent,
    refused: document.getElementById('outcome').classList.contains('refused'),
    title: document.getElementById('outcome-title').textContent,
    pictureShown: !document.getElementById('result').hidden,
    links: [...document.querySelectorAll('a[download]')].map((a) => a.download),
  }));
}

async function renders(page) {
  return page.evaluate(() => Number(document.body.dataset.renders));
}

async function pickFile(page, file) {
  const count = await renders(page);
  const input = await page.$('#dump');
  await input.uploadFile(file);
  return renderDone(page, count);
}

async function typeSwitches(page, text) {
  const count = await renders(page);
  await page.click('#switches', {count: 3});
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  return renderDone(page, count);
}

// ---- Cases -----------------------------------------------------------------------

testCase('the sample, picked with the keyboard alone, gives the native report, BMP and PNG',
         async () => {
  const native = nativeRun(SAMPLE, 'sample.bin', []);
  checkEqual(native.status, 0, 'native status');
  const {page, download, close} = await openPage();
  try {
    // Tab from the top of the page to the file input, open its chooser.
    let focused = '';
    for (let i = 0; i < 10 && focused !== 'dump'; ++i) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement.id);
    }
    checkEqual(focused, 'dump', 'the file input reached with Tab');
    const count = await renders(page);
    // The first wait turns on the interception of file choosers while the key
    // is already on its way, so a press can beat it and open no chooser that
    // the test sees; the press is repeated, from the same focus, until one is
    // caught.
    let chooser = null;
    for (let attempt = 1; !chooser; ++attempt) {
      try {
        [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}),
                                       page.keyboard.press('Space')]);
      } catch (error) {
        if (error.name !== 'TimeoutError' || attempt === 3) {
          throw error;
        }
        checkEqual(await page.evaluate(() => document.activeElement.id), 'dump',
                   'the file input keeps the focus');
      }
    }
    await chooser.accept([SAMPLE]);
    const shown = await renderDone(page, count);
    checkEqual(shown.state, 'drawn', 'page state');
    checkEqual(shown.report, native.report, 'report');
    check(!shown.refused, 'a success is shown as a refusal');
    checkEqual(shown.links.join(' '), 'sample.bmp sample.png', 'download links');

    // On to the links with Tab as well.
    let onLink = false;
    for (let i = 0; i < 10 && !onLink; ++i) {
      await page.keyboard.press('Tab');
      onLink = await page.evaluate(() => document.activeElement.matches('a[download]'));
    }
    check(onLink, 'no download link reached with Tab');

    const bmp = await download('a[download$=".bmp"]');
    checkEqual(bmp.name, 'sample.bmp', 'BMP file name');
    checkBytes(bmp.bytes, native.bmp, 'downloaded BMP');

    const png = await download('a[download$=".png"]');
    checkEqual(png.name, 'sample.png', 'PNG file name');
    const image = decodePng(png.bytes);
    const reference = pixelsOfBmp(native.bmp);
    checkEqual(image.width + 'x' + image.height, reference.width + 'x' + reference.height,
               'PNG size');
    checkBytes(image.rgba, reference.rgba, 'PNG pixels (RGBA)');

    // The picture drawn on the page is the same pixels.
    const drawn = await page.evaluate(() => {
      const canvas = document.getElementById('picture');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return Array.from(data);
    });
    checkBytes(Uint8Array.from(drawn), reference.rgba, 'pixels on the page');
  } finally {
    await close();
  }
});

testCase('the picture is crisp, at least 1:1 on a desktop, and fits a 375-pixel phone',
         async () => {
  for (const [viewport, fits] of [
    [{width: 1280, height: 900}, false],
    [{width: 1920, height: 1080}, false],
    [{width: 375, height: 667, isMobile: true, hasTouch: true, deviceScaleFactor: 2}, true],
  ]) {
    const {page, close} = await openPage(viewport);
    try {
      const shown = await pickFile(page, SAMPLE);
      checkEqual(shown.state, 'drawn', 'page state at ' + viewport.width);
      const box = await page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const rect = canvas.getBoundingClientRect();
        // The picture's own pixels: the content box, without any frame.
        return {
          width: canvas.clientWidth,
          height: canvas.clientHeight,
          left: rect.left,
          right: rect.right,
          rendering: getComputedStyle(canvas).imageRendering,
          pageWidth: document.documentElement.scrollWidth,
        };
      });
      const at = ' at ' + viewport.width + ' px';
      checkEqual(box.rendering, 'pixelated', 'image-rendering' + at);
      check(box.pageWidth <= viewport.width, 'the page scrolls sideways' + at + ' (' +
            box.pageWidth + ' px wide)');
      check(Math.abs(box.height * 640 - box.width * 352) < 640, 'aspect ratio' + at);
      if (fits) {
        check(box.left >= 0 && box.right <= viewport.width,
              'the picture does not fit' + at + ': ' + JSON.stringify(box));
        check(box.width >= viewport.width * 0.85, 'the picture is needlessly small' + at);
      } else {
        check(box.width >= 640, 'the picture is shown smaller than 1:1' + at + ': ' + box.width);
        check(Number.isInteger(box.width / 640), 'the scale is not whole' + at);
      }
    } finally {
      await close();
    }
  }
});

testCase('a VICE snapshot with no switch gives the sample\'s picture, named after it',
         async () => {
  const reference = nativeRun(SAMPLE, 'sample.bin', []).bmp;
  for (const fixture of ['3.10-x64sc.vsf.gz', '3.8-x64.vsf.gz']) {
    const snapshot = gunzipFixture(fixture, 'cave.vsf');
    const {page, download, close} = await openPage();
    try {
      const shown = await pickFile(page, snapshot);
      checkEqual(shown.state, 'drawn', fixture + ': page state (report: ' + shown.report + ')');
      check(shown.report.endsWith('Bitmap created successfully.\n'), fixture + ': report');
      checkEqual(shown.links.join(' '), 'cave.bmp cave.png', fixture + ': download links');
      const bmp = await download('a[download$=".bmp"]');
      checkEqual(bmp.name, 'cave.bmp', fixture + ': BMP file name');
      checkBytes(bmp.bytes, reference, fixture + ': BMP');
    } finally {
      await close();
    }
  }
});

testCase('a 1,000-byte dump is refused visibly and offers no download, after a success too',
         async () => {
  const small = path.join(work, 'small.bin');
  fs.writeFileSync(small, Buffer.alloc(1000));
  const native = nativeRun(small, 'small.bin', []);
  checkEqual(native.status, 1, 'native status');
  const {page, close} = await openPage();
  try {
    const first = await pickFile(page, SAMPLE);
    checkEqual(first.links.length, 2, 'download links after the sample');
    const shown = await pickFile(page, small);
    checkEqual(shown.state, 'refused', 'page state');
    check(shown.report.includes('!Buffered colour info not in mapping!\n'), 'report: ' +
          shown.report);
    checkEqual(shown.report, native.report, 'report');
    check(shown.refused, 'the refusal is not marked as one');
    check(/status 1/.test(shown.title), 'title: ' + shown.title);
    checkEqual(shown.links.length, 0, 'download links after the refusal');
    check(!shown.pictureShown, 'the previous picture is still shown');
    const border = await page.evaluate(
        () => getComputedStyle(document.getElementById('report')).borderTopColor);
    check(border !== 'rgb(200, 200, 204)', 'the report of a refusal looks like any other');
  } finally {
    await close();
  }
});

testCase('switches typed into the field reach the program, which checks them', async () => {
  const rows = [
    ['/v:2', 0],
    ['/v:3', 1],
    ['/x:4003   /c:2413', 0],
    ['/b:zz', 1],
    ['/q:1', 0],
    ['extra', 1],
  ];
  const {page, close} = await openPage();
  try {
    await pickFile(page, SAMPLE);
    for (const [text, status] of rows) {
      const native = nativeRun(SAMPLE, 'sample.bin', text.split(/\s+/));
      checkEqual(native.status, status, text + ': native status');
      const shown = await typeSwitches(page, text);
      checkEqual(shown.report, native.report, text + ': report');
      checkEqual(shown.state, status === 0 ? 'drawn' : 'refused', text + ': page state');
      checkEqual(shown.links.length, status === 0 ? 2 : 0, text + ': download links');
    }
    const v2 = await typeSwitches(page, '/v:2');
    check(v2.report.includes('Parsed option /v 2 as the version\nRe-tooling for BoulderDash 2.\n'),
          '/v:2 report: ' + v2.report);
    // Every render ran in an instance of its own.
    const made = await page.evaluate(() => window.quorvexTestInstances);
    checkEqual(made, rows.length + 2, 'instances made for ' + (rows.length + 2) + ' renders');
  } finally {
    await close();
  }
});

testCase('a file dropped anywhere on the page is drawn', async () => {
  const native = nativeRun(SAMPLE, 'dropped.bin', []);
  const {page, download, close} = await openPage();
  try {
    const count = await renders(page);
    const bytes = Array.from(fs.readFileSync(SAMPLE));
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'dropped.bin'));
      const target = document.querySelector('h1');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true,
                                                  dataTransfer: transfer}));
      }
    }, bytes);
    const shown = await renderDone(page, count);
    checkEqual(shown.report, native.report, 'report');
    const veiled = await page.evaluate(() => !document.getElementById('drop-veil').hidden);
    check(!veiled, 'the drop veil stays after the drop');
    const bmp = await download('a[download$=".bmp"]');
    checkEqual(bmp.name, 'dropped.bmp', 'BMP file name');
    checkBytes(bmp.bytes, native.bmp, 'BMP');
  } finally {
    await close();
  }
});

// ---- The run ---------------------------------------------------------------------

async function main() {
  server = await serveSite(options.site, options.python || 'python3');
  browser = await launchChromium(puppeteer, options.chromium || findChromium());
  const selected = options.only.length === 0 ? cases :
      cases.filter((c) => options.only.some((word) => c.name.includes(word)));
  for (const {name, body} of selected) {
    try {
      await body();
      ++passed;
      console.log('PASS ' + name);
    } catch (failure) {
      ++failed;
      console.log('FAIL ' + name + '\n  ' +
                  (failure instanceof Failure ? failure.message : failure.stack));
    }
  }
  // Over the whole run: nothing went wrong on any page, nothing was asked of
  // another host, and the site holds exactly the files the page loads.
  const problemName = 'no page error and no request beyond ' + server.origin;
  if (problems.length === 0) {
    ++passed;
    console.log('PASS ' + problemName);
  } else {
    ++failed;
    console.log('FAIL ' + problemName + '\n  ' + problems.join('\n  '));
  }
  if (options.only.length === 0) {
    const listing = fs.readdirSync(options.site).map((name) => '/' + name).sort();
    const asked = [...requested].sort();
    const siteName = 'the site holds exactly the files the page loads';
    if (JSON.stringify(listing) === JSON.stringify(asked)) {
      ++passed;
      console.log('PASS ' + siteName);
    } else {
      ++failed;
      console.log('FAIL ' + siteName + '\n  site:   ' + listing.join(' ') + '\n  loaded: ' +
                  asked.join(' '));
    }
  }
}

let status = 1;
try {
  await main();
  status = failed === 0 && passed > 0 ? 0 : 1;
} catch (failure) {
  console.log('test_page: ' + (failure.stack || failure));
  ++failed;
} finally {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
  fs.rmSync(work, {recursive: true, force: true});
}
console.log(passed + ' passed, ' + failed + ' failed');
process.exit(status);
