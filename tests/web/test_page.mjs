#!/usr/bin/env node
// The page in a real browser: the system's Chromium or Firefox ESR, headless,
// driven by puppeteer-core (Firefox over WebDriver BiDi), the site served by
// "python3 -m http.server" on 127.0.0.1. Each case drives the page as a user
// would (file input, drop, keyboard, the selects) and compares what it shows
// and offers with what the native quorvex prints and writes for the same
// file and switches. Some cases need what only Chromium offers puppeteer
// (offline mode, permissions, long tasks, a phone's viewport) and run there
// alone.
//
//   node test_page.mjs --site DIR --native QUORVEX --modules DIR
//                      [--browser chromium|firefox] [--executable PATH]
//                      [--python PATH] [CASE ...]
//
//   --site        the web build's site folder
//   --native      a native quorvex, the reference for reports and bitmaps
//   --modules     the node_modules folder that holds puppeteer-core
//   --browser     which browser (default chromium)
//   --executable  its program (default: found on PATH, or $CHROMIUM, $FIREFOX)
//   CASE          run only the cases whose names contain one of these words
//
// Prints one line per case and "N passed, N failed"; exit status 0 when
// every case passed.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

import {decodePng, findBrowser, launchBrowser, makeZip, pixelsOfBmp, readZip, serveSite,
        treeMemory} from './page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

function parseArguments(argv) {
  const options = {only: [], browser: 'chromium'};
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
  if (!['chromium', 'firefox'].includes(options.browser)) {
    console.error('test_page: --browser takes chromium or firefox');
    process.exit(2);
  }
  for (const name of ['site', 'native', 'modules', 'executable']) {
    if (options[name] && options[name].includes('/')) {
      options[name] = path.resolve(options[name]);
    }
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const BROWSER = options.browser;
const require = createRequire(path.join(path.resolve(options.modules), 'index.js'));
const puppeteer = require('puppeteer-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-'));
const SAMPLE = path.join(root, 'samples', 'sample.bin');
const FIXTURES = path.join(root, 'tests', 'fixtures', 'vice');
const FAN_FIXTURES = path.join(root, 'tests', 'fixtures', 'fan');
const MiB = 1024 * 1024;

// ---- The reference ---------------------------------------------------------------

// Runs the native quorvex on a copy of the file named `name` in a folder
// "input" of its own, as the page runs it. Returns its status, its report
// with the folder's path cut down to the page's "/input/...", and its bitmap.
// The page shows both streams as one report: standard error's lines (the
// version hint) come after standard output's.
let nativeRuns = 0;
function nativeRun(source, name, switches, outputName) {
  const base = path.join(work, 'native' + ++nativeRuns);
  fs.mkdirSync(path.join(base, 'input'), {recursive: true});
  fs.mkdirSync(path.join(base, 'output'));
  const input = path.join(base, 'input', name);
  fs.copyFileSync(source, input);
  const output = path.join(base, 'output', outputName || 'out.bmp');
  const run = spawnSync(options.native, [...switches, input, output],
                        {cwd: path.join(base, 'input'), encoding: 'latin1'});
  const status = run.status;
  const result = {
    status: status,
    report: (run.stdout + run.stderr).split(base).join(''),
    bmp: status === 0 ? fs.readFileSync(output) : null,
  };
  fs.rmSync(base, {recursive: true, force: true});
  return result;
}

// Whether the reference makes the cave's data (.txt, .json, .bd) from the
// output's name, as the page then offers them; a quorvex without them
// writes its bitmap whatever the name.
function referenceMakesData() {
  const output = path.join(work, 'probe.txt');
  const run = spawnSync(options.native, [SAMPLE, output], {encoding: 'latin1'});
  const made = run.status === 0 && fs.existsSync(output) &&
      fs.readFileSync(output).subarray(0, 2).toString('latin1') !== 'BM';
  fs.rmSync(output, {force: true});
  return made;
}
const DATA_EXTENSIONS = referenceMakesData() ? ['txt', 'json', 'bd'] : [];

// The download links of a drawn file's card, by its stem.
function pictureLinks(stem) {
  return ['bmp', 'png', ...DATA_EXTENSIONS].map((extension) => stem + '.' + extension).join(' ');
}

// A file in the work folder: `name` with the given bytes.
function workFile(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

function gunzipFixture(name, as) {
  return workFile(as, zlib.gunzipSync(fs.readFileSync(path.join(FIXTURES, name))));
}

// The sample before it held a cave table: the dump whose picture the
// emulators' files in tests/fixtures give (tests/fixtures/earlier-sample).
function earlierSample() {
  return workFile('earlier-sample.bin', zlib.gunzipSync(fs.readFileSync(
    path.join(root, 'tests', 'fixtures', 'earlier-sample', 'sample.bin.gz'))));
}

// A sparse file of `length` bytes that starts with the sample: quorvex draws
// the sample's picture from it.
function largeDump(name, length) {
  const file = path.join(work, name);
  fs.copyFileSync(SAMPLE, file);
  fs.truncateSync(file, length);
  return file;
}

// ---- Test bookkeeping ------------------------------------------------------------

let passed = 0;
let failed = 0;
const cases = [];
// A case for both browsers, or for those named.
function testCase(name, browsers, body) {
  if (browsers.includes(BROWSER)) {
    cases.push({name, body});
  }
}
const BOTH = ['chromium', 'firefox'];
const CHROMIUM = ['chromium'];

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

const problems = [];          // page errors, console errors, requests beyond the site
const requested = new Set();  // paths of the site that the pages asked for
let server;
let browser;

async function openPage(viewport, {beforeLoad} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport || {width: 1280, height: 800});
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || url.protocol === 'blob:') {
      return;
    }
    if (url.origin !== server.origin) {
      problems.push('request beyond the site: ' + request.url());
      return;
    }
    requested.add(url.pathname === '/' ? '/index.html' : url.pathname);
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push('console error: ' + message.text());
    }
  });
  await page.evaluateOnNewDocument(base64InPage);
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
  return {page, context, close: () => context.close()};
}

async function renders(page) {
  return page.evaluate(() => Number(document.body.dataset.renders));
}

// What the page shows once it has finished one more draw than `count`.
async function drawDone(page, count, timeout) {
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n,
                             {timeout: timeout || 20000}, count);
  return shownNow(page);
}

async function shownNow(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
    cards: Array.from(document.querySelectorAll('#gallery .card'), (card) => ({
      title: card.querySelector('.title').textContent,
      plain: card.querySelector('.plain').textContent,
      report: card.querySelector('.report').textContent,
      refused: card.classList.contains('refused'),
      pictureShown: !card.querySelector('.picture').hidden ||
          card.querySelector('.picture').offsetHeight > 0,
      label: card.querySelector('.picture').getAttribute('aria-label'),
      links: Array.from(card.querySelectorAll('a[download]'), (a) => a.download),
    })),
    zip: Array.from(document.querySelectorAll('#zip a[download]'), (a) => a.download),
  }));
}

// Bytes from the page come as base64 text: a long array of numbers takes
// Firefox's WebDriver BiDi seconds to hand over.
function base64InPage() {
  window.quorvexTestBase64 = (bytes) => {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  };
}

// The bytes behind a download link, read by the page itself.
async function linkBytes(page, selector) {
  const text = await page.evaluate(async (s) => {
    const link = document.querySelector(s);
    if (!link) {
      return null;
    }
    const response = await fetch(link.href);
    return window.quorvexTestBase64(new Uint8Array(await response.arrayBuffer()));
  }, selector);
  check(text !== null, 'no link ' + selector);
  return Buffer.from(text, 'base64');
}

// Picks files through the file input as puppeteer sets them (no chooser).
async function pickFiles(page, files) {
  const count = await renders(page);
  const input = await page.$('#dump');
  await input.uploadFile(...files);
  return drawDone(page, count);
}

async function typeSwitches(page, text) {
  const count = await renders(page);
  await page.click('#switches', {clickCount: 3});
  await page.keyboard.press('Backspace');
  await page.type('#switches', text);
  await page.keyboard.press('Enter');
  return drawDone(page, count);
}

async function choose(page, selector, value) {
  const count = await renders(page);
  await page.select(selector, value);
  return drawDone(page, count);
}

// Chromium's own file picker (showOpenFilePicker), which headless Chromium
// cannot show, is replaced before the page loads by one that hands out
// handles to files of the page's private file system (OPFS): real
// FileSystemFileHandles, as the picker gives. The test writes those files
// with writeOpfs(). Each pick gets the names in window.quorvexTestPick.
function fakePicker() {
  window.showOpenFilePicker = async () => {
    const folder = await navigator.storage.getDirectory();
    return Promise.all(window.quorvexTestPick.map((name) => folder.getFileHandle(name)));
  };
}

async function writeOpfs(page, name, bytes) {
  await page.evaluate(async (n, data) => {
    const folder = await navigator.storage.getDirectory();
    const handle = await folder.getFileHandle(n, {create: true});
    const writable = await handle.createWritable();
    await writable.write(new Uint8Array(data));
    await writable.close();
  }, name, Array.from(bytes));
}

// A synthetic drop of the given files ([name, bytes]) on the page's heading.
async function dropFiles(page, files) {
  const count = await renders(page);
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const [name, data] of list) {
      transfer.items.add(new File([new Uint8Array(data)], name));
    }
    const target = document.querySelector('h1');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true,
                                                dataTransfer: transfer}));
    }
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
  return drawDone(page, count);
}

// The RGBA pixels of the first card's canvas.
async function canvasPixels(page) {
  const text = await page.evaluate(() => {
    const canvas = document.querySelector('#gallery .picture');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return window.quorvexTestBase64(new Uint8Array(data.buffer));
  });
  return Buffer.from(text, 'base64');
}

// The reference's pixels in another palette: the BMP's colours by index.
function repaint(reference, bmp, colours) {
  const palette = 14 + bmp.readUInt32LE(14);
  const byColour = new Map();
  for (let i = 0; i < 16; ++i) {
    const at = palette + 4 * i;
    byColour.set((bmp[at + 2] << 16) | (bmp[at + 1] << 8) | bmp[at], colours[i]);
  }
  const rgba = Buffer.from(reference.rgba);
  for (let i = 0; i < rgba.length; i += 4) {
    const rgb = byColour.get((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
    rgba[i] = rgb >> 16;
    rgba[i + 1] = (rgb >> 8) & 255;
    rgba[i + 2] = rgb & 255;
  }
  return rgba;
}

// Every pixel of `small` as a scale x scale square.
function upscale(small, width, height, scale) {
  const big = Buffer.alloc(small.length * scale * scale);
  for (let y = 0; y < height * scale; ++y) {
    for (let x = 0; x < width * scale; ++x) {
      small.copy(big, 4 * (y * width * scale + x),
                 4 * (Math.floor(y / scale) * width + Math.floor(x / scale)),
                 4 * (Math.floor(y / scale) * width + Math.floor(x / scale)) + 4);
    }
  }
  return big;
}

// ---- Both browsers ---------------------------------------------------------------

testCase('the sample, picked with the keyboard: the native report, BMP and pixels', BOTH,
         async () => {
  const native = nativeRun(SAMPLE, 'sample.bin', []);
  checkEqual(native.status, 0, 'native status');
  const {page, close} = await openPage(undefined, {
    beforeLoad: BROWSER === 'chromium' ? fakePicker : undefined,
  });
  try {
    if (BROWSER === 'chromium') {
      await writeOpfs(page, 'sample.bin', fs.readFileSync(SAMPLE));
      await page.evaluate(() => {
        window.quorvexTestPick = ['sample.bin'];
      });
    }
    const count = await renders(page);
    // Tab from the top of the page to the file input, Space to open it.
    let onInput = false;
    for (let i = 0; i < 5 && !onInput; ++i) {
      await page.keyboard.press('Tab');
      onInput = await page.evaluate(() => document.activeElement.id === 'dump');
    }
    check(onInput, 'the file input is not reached with Tab');
    if (BROWSER === 'chromium') {
      await page.keyboard.press(' ');
    } else {
      const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}),
                                           page.keyboard.press(' ')]);
      await chooser.accept([SAMPLE]);
    }
    const shown = await drawDone(page, count);
    checkEqual(shown.state, 'drawn', 'page state');
    checkEqual(shown.cards.length, 1, 'cards');
    checkEqual(shown.cards[0].report, native.report, 'report');
    check(!shown.cards[0].refused, 'a success is shown as a refusal');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('sample'), 'download links');
    checkEqual(shown.zip.length, 0, 'a zip for one file');
    checkEqual(shown.status, 'Drew sample.bin.', 'the live line');
    check(/sample\.bin/.test(shown.cards[0].label), 'the picture\'s text: ' + shown.cards[0].label);

    // On to the links with Tab as well.
    let onLink = false;
    for (let i = 0; i < 15 && !onLink; ++i) {
      await page.keyboard.press('Tab');
      onLink = await page.evaluate(() => document.activeElement.matches('a[download]'));
    }
    check(onLink, 'no download link reached with Tab');

    checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), native.bmp, 'the BMP link');
    const png = decodePng(await linkBytes(page, 'a[download$=".png"]'));
    const reference = pixelsOfBmp(native.bmp);
    checkEqual(png.width + 'x' + png.height, reference.width + 'x' + reference.height, 'PNG size');
    checkEqual(png.colour + '/' + png.depth, '3/4', 'PNG colour type / depth (16-colour indexed)');
    checkBytes(png.rgba, reference.rgba, 'PNG pixels');
    checkBytes(await canvasPixels(page), reference.rgba, 'pixels on the page');
  } finally {
    await close();
  }
});

testCase('a VICE snapshot with no switch gives the earlier sample\'s picture, named after it',
         BOTH, async () => {
  const reference = nativeRun(earlierSample(), 'sample.bin', []).bmp;
  const fixtures = ['3.10-x64sc.vsf.gz', '3.8-x64.vsf.gz'];
  const {page, close} = await openPage();
  try {
    for (const fixture of fixtures) {
      const snapshot = gunzipFixture(fixture, 'cave.vsf');
      const native = nativeRun(snapshot, 'cave.vsf', []);
      const shown = await pickFiles(page, [snapshot]);
      checkEqual(shown.state, 'drawn', fixture + ': page state');
      checkEqual(shown.cards[0].report, native.report, fixture + ': report');
      checkEqual(shown.cards[0].links.join(' '), pictureLinks('cave'), fixture + ': links');
      checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), reference, fixture + ': BMP');
    }
    // A fan's compressed files as they are: the picture is named after the
    // file without its extensions.
    for (const [fixture, stem] of [['x64sc.vsz', 'x64sc'], ['x128_c64mode.vsf.gz', 'x128_c64mode']]) {
      const file = workFile(fixture, fs.readFileSync(path.join(FAN_FIXTURES, fixture)));
      const shown = await pickFiles(page, [file]);
      checkEqual(shown.state, 'drawn', fixture + ': page state');
      checkEqual(shown.cards[0].report, nativeRun(file, fixture, []).report, fixture + ': report');
      checkEqual(shown.cards[0].links.join(' '), pictureLinks(stem), fixture + ': links');
      checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), reference, fixture + ': BMP');
    }
  } finally {
    await close();
  }
});

testCase('a 1,000-byte dump after a success is refused in quorvex\'s and in plain words', BOTH,
         async () => {
  const small = workFile('small.bin', Buffer.alloc(1000));
  const native = nativeRun(small, 'small.bin', []);
  checkEqual(native.status, 1, 'native status');
  const {page, close} = await openPage();
  try {
    const first = await pickFiles(page, [SAMPLE]);
    checkEqual(first.cards[0].links.join(' '), pictureLinks('sample'),
               'download links after the sample');
    const shown = await pickFiles(page, [small]);
    checkEqual(shown.state, 'refused', 'page state');
    checkEqual(shown.cards.length, 1, 'cards');
    const card = shown.cards[0];
    check(card.report.includes('!Buffered colour info not in mapping!\n'), 'report: ' +
          card.report);
    checkEqual(card.report, native.report, 'report');
    checkEqual(card.plain, 'The file is too short for a C64 memory dump: it holds 1,000 bytes, ' +
               'a whole dump 65,536.', 'plain words');
    check(card.refused, 'the refusal is not marked as one');
    checkEqual(card.title, 'small.bin \u2014 Could not draw this file', 'title');
    checkEqual(card.links.length, 0, 'download links after the refusal');
    check(!card.pictureShown, 'a picture is shown');
    checkEqual(shown.status, 'small.bin was refused.', 'the live line');
    const border = await page.evaluate(
        () => getComputedStyle(document.querySelector('.card .report')).borderTopColor);
    check(border !== 'rgb(200, 200, 204)', 'the report of a refusal looks like any other');
  } finally {
    await close();
  }
});

// ---- Chromium ----------------------------------------------------------------------

testCase('the loop: the same name picked again draws its new bytes, Draw reads again', CHROMIUM,
         async () => {
  const small = Buffer.alloc(1000);
  const {page, close} = await openPage(undefined, {beforeLoad: fakePicker});
  try {
    // Through the file input: the input is cleared once read, so the same
    // name picked again is read again.
    const file = workFile('saved.bin', fs.readFileSync(SAMPLE));
    checkEqual((await pickFiles(page, [file])).state, 'drawn', 'first pick');
    checkEqual(await page.$eval('#dump', (input) => input.value), '', 'the input is not cleared');
    fs.writeFileSync(file, small);
    const again = await pickFiles(page, [file]);
    checkEqual(again.state, 'refused', 'the same name picked again after a save');
    checkEqual(again.cards[0].report, nativeRun(file, 'saved.bin', []).report, 'its report');
    checkEqual(await page.$eval('#draw', (button) => button.textContent), 'Draw again',
               'the button after a pick');
    // Draw reads the same file again.
    let count = await renders(page);
    await page.click('#draw');
    checkEqual((await drawDone(page, count)).state, 'refused', 'Draw on the same bytes');
    fs.writeFileSync(file, fs.readFileSync(SAMPLE));
    count = await renders(page);
    await page.click('#draw');
    // A file picked through the input, not a handle, that changed on disk:
    // Chromium no longer lets the page read it, and the page says so.
    const changed = await drawDone(page, count);
    checkEqual(changed.state, 'failed', 'Draw after the input\'s file changed');
    check(/^The browser no longer lets the page read saved\.bin/.test(changed.cards[0].plain),
          'plain words: ' + changed.cards[0].plain);

    // Through a handle: R draws the file as it is on disk now.
    await writeOpfs(page, 'handle.vsf', fs.readFileSync(SAMPLE));
    await page.evaluate(() => {
      window.quorvexTestPick = ['handle.vsf'];
    });
    count = await renders(page);
    await page.click('#dump');
    checkEqual((await drawDone(page, count)).cards[0].links.join(' '), pictureLinks('handle'),
               'picked through the handle');
    await writeOpfs(page, 'handle.vsf', small);
    await page.focus('#draw');
    await page.evaluate(() => document.activeElement.blur());
    count = await renders(page);
    await page.keyboard.press('r');
    const redrawn = await drawDone(page, count);
    checkEqual(redrawn.state, 'refused', 'R after the file was saved again');
    check(/1,000 bytes/.test(redrawn.cards[0].plain), 'plain words: ' + redrawn.cards[0].plain);
    await writeOpfs(page, 'handle.vsf', fs.readFileSync(SAMPLE));
    count = await renders(page);
    await page.click('#draw');
    checkEqual((await drawDone(page, count)).state, 'drawn', 'Draw again after another save');
  } finally {
    await close();
  }
});

testCase('switches: the native report, and one plain sentence for each refusal', CHROMIUM,
         async () => {
  // [switches, file, status, plain words (a pattern; none for a success)]
  const broken = workFile('broken.vsf',
                          zlib.gunzipSync(fs.readFileSync(path.join(FIXTURES,
                                                                    '3.10-x64sc.vsf.gz')))
                              .subarray(0, 200));
  const short = workFile('short.bin', Buffer.alloc(1000));
  const rows = [
    ['/v:2', SAMPLE, 0, null],
    ['/x:4003   /c:2413', SAMPLE, 0, null],
    ['/q:1', SAMPLE, 0, null],
    ['/v:3', SAMPLE, 1, /^A switch has a value that quorvex cannot take/],
    ['/b:zz', SAMPLE, 1, /^A switch has a value that quorvex cannot take/],
    ['v:2', SAMPLE, 1, /^\u201cv:2\u201d is not a switch: every switch starts with a slash/],
    ['/b:8000', SAMPLE, 1, /^The cave is not where the switches say/],
    ['/b:c000', short, 1, /^The cave is not where the switches say/],
    ['', short, 1, /^The file is too short for a C64 memory dump: it holds 1,000 bytes/],
    ['', broken, 1, /^This VICE snapshot cannot be read/],
  ];
  const {page, close} = await openPage();
  try {
    let picked = null;
    for (const [text, file, status, words] of rows) {
      const name = path.basename(file);
      const native = nativeRun(file, name, text.split(/\s+/).filter(Boolean));
      checkEqual(native.status, status, text + ': native status');
      let shown;
      if (picked !== file) {
        await page.$eval('#switches', (input, value) => {
          input.value = value;
        }, text);
        shown = await pickFiles(page, [file]);
        picked = file;
      } else {
        shown = await typeSwitches(page, text);
      }
      const card = shown.cards[0];
      checkEqual(card.report, native.report, text + ': report');
      checkEqual(shown.state, status === 0 ? 'drawn' : 'refused', text + ': page state');
      checkEqual(card.links.join(' '), status === 0 ? pictureLinks(path.parse(name).name) : '',
                 text + ': download links');
      if (words) {
        check(words.test(card.plain), text + ': plain words: ' + card.plain);
      } else {
        checkEqual(card.plain, '', text + ': plain words for a success');
      }
    }
  } finally {
    await close();
  }
});

testCase('fit: the whole cave in the window, sharp; on a phone first, at the full width',
         CHROMIUM, async () => {
  const phone = {isMobile: true, hasTouch: true, deviceScaleFactor: 2};
  // [viewport, width of the picture, beside its words, the highest its top may be]
  for (const [viewport, width, beside, topAtMost] of [
    [{width: 1280, height: 800}, 640, true, 800 - 352],
    [{width: 1920, height: 1080}, 1280, false, 1080 - 704],
    [{width: 390, height: 844, ...phone}, (w) => w >= 390 - 16, false, 320],
    [{width: 375, height: 667, ...phone}, (w) => w >= 375 - 16, false, 667 - 206],
  ]) {
    const {page, close} = await openPage(viewport);
    try {
      await page.type('#switches', '/v:1');
      const shown = await pickFiles(page, [SAMPLE]);
      checkEqual(shown.state, 'drawn', 'page state at ' + viewport.width);
      const box = await page.evaluate(() => {
        const canvas = document.querySelector('#gallery .picture');
        const rect = canvas.getBoundingClientRect();
        const report = document.querySelector('#gallery .report').getBoundingClientRect();
        return {
          width: canvas.clientWidth,
          height: canvas.clientHeight,
          top: rect.top + window.scrollY,
          bottom: rect.bottom,
          left: rect.left,
          right: rect.right,
          reportLeft: report.left,
          reportTop: report.top,
          rendering: getComputedStyle(canvas).imageRendering,
          pageWidth: document.documentElement.scrollWidth,
        };
      });
      const at = ' at ' + viewport.width + ' x ' + viewport.height + ': ' + JSON.stringify(box);
      checkEqual(box.rendering, 'pixelated', 'image-rendering' + at);
      check(box.pageWidth <= viewport.width, 'the page scrolls sideways' + at);
      check(Math.abs(box.height * 640 - box.width * 352) < 640, 'aspect ratio' + at);
      check(box.top <= topAtMost, 'the picture starts too low' + at);
      check(box.left >= 0 && box.right <= viewport.width, 'the picture does not fit' + at);
      if (typeof width === 'number') {
        checkEqual(box.width, width, 'the picture\'s width' + at);
      } else {
        check(width(box.width), 'the picture is not the window\'s width' + at);
      }
      if (beside) {
        check(box.reportLeft >= box.right, 'the report is not beside the picture' + at);
      } else {
        check(box.reportTop >= box.bottom, 'the picture does not come first' + at);
      }
    } finally {
      await close();
    }
  }
});

testCase('scale and palette: the view and the PNG, nearest neighbour; the BMP stays', CHROMIUM,
         async () => {
  const native = nativeRun(SAMPLE, 'sample.bin', []);
  const reference = pixelsOfBmp(native.bmp);
  const {page, close} = await openPage();
  try {
    const options = await page.$$eval('#palette option', (all) => all.map((o) => o.value));
    checkEqual(options[0], 'quorvex', 'the first palette');
    check(options.includes('pepto-pal') && options.includes('colodore'), 'palettes: ' + options);
    checkEqual((await page.$$eval('#scale option', (all) => all.map((o) => o.value))).join(),
               'fit,1,2,3,4', 'scales');
    await pickFiles(page, [SAMPLE]);
    const ownPng = await linkBytes(page, 'a[download$=".png"]');
    check(ownPng.length <= 16 * 1024, 'the sample\'s PNG is ' + ownPng.length + ' bytes');
    // [scale, palette, its colours by code (none: the BMP's own)]
    const PEPTO = [0x000000, 0xffffff, 0x68372b, 0x70a4b2, 0x6f3d86, 0x588d43, 0x352879, 0xb8c76f,
                   0x6f4f25, 0x433900, 0x9a6759, 0x444444, 0x6c6c6c, 0x9ad284, 0x6c5eb5, 0x959595];
    const COLODORE = [0x000000, 0xffffff, 0x813338, 0x75cec8, 0x8e3c97, 0x56ac4d, 0x2e2c9b,
                      0xedf171, 0x8e5029, 0x553800, 0xc46c71, 0x4a4a4a, 0x7b7b7b, 0xa9ff9f,
                      0x706deb, 0xb2b2b2];
    for (const [scale, palette, colours] of [
      [2, 'pepto-pal', PEPTO],
      [3, 'colodore', COLODORE],
      [4, 'quorvex', null],
      [1, 'pepto-pal', PEPTO],
    ]) {
      await choose(page, '#scale', String(scale));
      const shown = await choose(page, '#palette', palette);
      const what = scale + ' x, ' + palette;
      checkEqual(shown.state, 'drawn', what + ': state');
      const expected = colours ? repaint(reference, native.bmp, colours) : reference.rgba;
      checkBytes(await canvasPixels(page), expected, what + ': canvas pixels');
      const width = await page.$eval('#gallery .picture', (canvas) => canvas.clientWidth);
      checkEqual(width, 640 * scale, what + ': the picture\'s width');
      const png = decodePng(await linkBytes(page, 'a[download$=".png"]'));
      checkEqual(png.width + 'x' + png.height, 640 * scale + 'x' + 352 * scale, what + ': PNG size');
      checkEqual(png.colour + '/' + png.depth, '3/4', what + ': PNG layout');
      checkBytes(png.rgba, upscale(expected, 640, 352, scale), what + ': PNG pixels');
      checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), native.bmp, what + ': BMP');
      check(/palette/.test(shown.cards[0].label) && shown.cards[0].label.includes(String(scale)),
            what + ': the picture\'s text: ' + shown.cards[0].label);
    }
    // The choice is kept for the next visit.
    await page.reload({waitUntil: 'load'});
    await page.waitForSelector('body[data-state="ready"]');
    checkEqual(await page.$eval('#scale', (s) => s.value) + ' ' +
                   await page.$eval('#palette', (s) => s.value), '1 pepto-pal',
               'settings after a reload');
  } finally {
    await close();
  }
});

testCase('copy: the PNG at the chosen scale and palette goes to the clipboard', CHROMIUM,
         async () => {
  const {page, context, close} = await openPage();
  try {
    await context.overridePermissions(server.origin,
                                      ['clipboard-read', 'clipboard-write',
                                       'clipboard-sanitized-write']);
    checkEqual(await page.$eval('#copy', (button) => button.disabled), true,
               '#copy before a picture');
    await pickFiles(page, [SAMPLE]);
    await choose(page, '#scale', '2');
    await choose(page, '#palette', 'colodore');
    const expected = decodePng(await linkBytes(page, 'a[download$=".png"]'));
    await page.click('#copy');
    await page.waitForFunction(() => /^Copied/.test(document.getElementById('status').textContent),
                               {timeout: 5000});
    const copied = await page.evaluate(async () => {
      const items = await navigator.clipboard.read();
      const blob = await items[0].getType('image/png');
      return window.quorvexTestBase64(new Uint8Array(await blob.arrayBuffer()));
    });
    // The browser may encode the PNG again; the pixels are what counts.
    const image = decodePng(Buffer.from(copied, 'base64'));
    checkEqual(image.width + 'x' + image.height, '1280x704', 'copied size');
    checkBytes(image.rgba, expected.rgba, 'copied pixels');
  } finally {
    await close();
  }
});

testCase('several files, picked or dropped: a gallery, each with its report, and one zip',
         CHROMIUM, async () => {
  const snapshot = gunzipFixture('3.8-x64.vsf.gz', 'cave.vsf');
  const small = workFile('short.bin', Buffer.alloc(1000));
  const sampleNative = nativeRun(SAMPLE, 'sample.bin', []);
  const snapshotNative = nativeRun(earlierSample(), 'sample.bin', []);
  const {page, close} = await openPage();
  try {
    const shown = await pickFiles(page, [SAMPLE, snapshot, small]);
    checkEqual(shown.cards.map((card) => card.title.split(' ')[0]).join(' '),
               'sample.bin cave.vsf short.bin', 'cards, in the order picked');
    checkEqual(shown.state, 'refused', 'state with one refusal');
    checkEqual(shown.status, 'Drew 2 of 3 files; 1 refused.', 'the live line');
    checkEqual(shown.cards.map((card) => card.links.join(' ')).join(' | '),
               pictureLinks('sample') + ' | ' + pictureLinks('cave') + ' | ', 'links per card');
    // A grid of thumbnails, the refusal summed up at the top, a copy button
    // on each drawn card; a click marks the card that #copy copies.
    const layout = await page.evaluate(() => ({
      grid: document.getElementById('gallery').classList.contains('grid'),
      summary: document.getElementById('summary').hidden ? null :
          document.getElementById('summary').innerText,
      copies: Array.from(document.querySelectorAll('#gallery .card'),
                         (card) => card.querySelectorAll('button.copy-card').length).join(),
      tops: Array.from(document.querySelectorAll('#gallery .card'),
                       (card) => Math.round(card.getBoundingClientRect().top)),
    }));
    check(layout.grid && layout.tops[0] === layout.tops[1], 'no grid: ' + JSON.stringify(layout));
    check(layout.summary !== null && /Could not draw 1 of 3 files/.test(layout.summary) &&
          /short\.bin: The file is too short/.test(layout.summary),
          'the summary: ' + layout.summary);
    checkEqual(layout.copies, '1,1,0', 'copy buttons per card');
    await page.click('#gallery .card:nth-child(2) canvas');
    checkEqual(await page.$$eval('#gallery .card.selected .title', (all) => all.map((t) =>
      t.textContent).join()), 'cave.vsf', 'the card marked after a click');
    for (const [card, file, name] of [[0, SAMPLE, 'sample.bin'], [1, snapshot, 'cave.vsf'],
                                      [2, small, 'short.bin']]) {
      checkEqual(shown.cards[card].report, nativeRun(file, name, []).report, name + ': report');
    }
    check(shown.cards[2].refused && !shown.cards[1].refused, 'refusal marks');
    checkEqual(shown.zip.join(), 'caves.zip', 'zip link');
    const zip = readZip(await linkBytes(page, '#zip a[download$=".zip"]'));
    checkEqual([...zip.keys()].join(' '), pictureLinks('sample') + ' ' + pictureLinks('cave'),
               'zip entries');
    checkBytes(zip.get('sample.bmp'), sampleNative.bmp, 'zip: sample.bmp');
    checkBytes(zip.get('cave.bmp'), snapshotNative.bmp, 'zip: cave.bmp');
    checkBytes(zip.get('cave.png'), await linkBytes(page, 'a[download="cave.png"]'),
               'zip: cave.png');

    // Two files dropped at once, with one name: both drawn, the second
    // picture named apart.
    const dropped = await dropFiles(page, [['cave.bin', fs.readFileSync(SAMPLE)],
                                           ['cave.vsf', fs.readFileSync(snapshot)]]);
    checkEqual(dropped.state, 'drawn', 'dropped: state');
    checkEqual(dropped.cards.map((card) => card.links.join(' ')).join(' | '),
               pictureLinks('cave') + ' | ' + pictureLinks('cave-2'), 'dropped: links');
    const veiled = await page.evaluate(() => !document.getElementById('drop-veil').hidden);
    check(!veiled, 'the drop veil stays after the drop');
    const droppedZip = readZip(await linkBytes(page, '#zip a[download$=".zip"]'));
    checkBytes(droppedZip.get('cave-2.bmp'), snapshotNative.bmp, 'dropped zip: cave-2.bmp');
  } finally {
    await close();
  }
});

// A draw on a fresh page, with every long task of its main thread noted:
// draw(page) draws and checks what it shows. The page keeps the thread free
// all the time; a machine busy with other work can still stretch a short
// task now and then, so a draw is tried up to three times before a long task
// counts. beforeLoad: more to set up before the page loads.
async function drawWithoutLongTasks(draw, beforeLoad) {
  const longest = [];
  for (let attempt = 0; attempt < 3; ++attempt) {
    const {page, close} = await openPage(undefined, {
      beforeLoad: () => {
        window.quorvexLongest = 0;
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) {
            window.quorvexLongest = Math.max(window.quorvexLongest, entry.duration);
          }
        }).observe({type: 'longtask'});
      },
    });
    try {
      if (beforeLoad) {
        await page.evaluateOnNewDocument(beforeLoad);
        await page.reload({waitUntil: 'load'});
        await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
      }
      await page.evaluate(() => {
        window.quorvexLongest = 0;
      });
      await draw(page);
      longest.push(await page.evaluate(() => window.quorvexLongest));
    } finally {
      await close();
    }
    if (longest[longest.length - 1] < 50) {
      break;
    }
  }
  check(longest[longest.length - 1] < 50,
        'the longest main-thread task of each draw: ' + longest.join(', ') + ' ms');
}

testCase('a 200 MB dump: drawn in the worker, the main thread never busy 50 ms, progress shown',
         CHROMIUM, async () => {
  const large = largeDump('large.bin', 200 * MiB);
  const reference = nativeRun(SAMPLE, 'sample.bin', []).bmp;
  await drawWithoutLongTasks(async (page) => {
    const count = await renders(page);
    await (await page.$('#dump')).uploadFile(large);
    const shown = await drawDone(page, count, 120000);
    checkEqual(shown.state, 'drawn', 'state (report: ' + shown.cards[0].report + ')');
    checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), reference, 'BMP');
    check(await page.evaluate(() => window.quorvexProgressSeen), 'no progress shown');
  }, () => {
    window.quorvexProgressSeen = false;
    document.addEventListener('DOMContentLoaded', () => {
      const progress = document.getElementById('progress');
      new MutationObserver(() => {
        if (!progress.hidden) {
          window.quorvexProgressSeen = true;
        }
      }).observe(progress, {attributes: true});
    });
  });
});

testCase('a 600 MiB dump: drawn, and its memory given back once the picture is shown', CHROMIUM,
         async () => {
  const large = largeDump('large600.bin', 600 * MiB);
  const {page, close} = await openPage();
  try {
    const before = treeMemory(browser.process().pid);
    const shown = await pickFiles(page, [large]);
    checkEqual(shown.state, 'drawn', 'state (report: ' + shown.cards[0].report + ')');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('large600'), 'links');
    // The worker's memory goes when it has ended, a moment after its answer.
    let grown = 0;
    for (let wait = 0; wait < 10; ++wait) {
      await new Promise((resolve) => setTimeout(resolve, 300));
      grown = (treeMemory(browser.process().pid) - before) / MiB;
      if (grown <= 300) {
        break;
      }
    }
    check(grown <= 300, 'the browser holds ' + grown.toFixed(0) + ' MiB more than before');
  } finally {
    await close();
    fs.rmSync(large);
  }
});

testCase('a new pick cancels the draw before it: only the latest pick is shown', CHROMIUM,
         async () => {
  const large = largeDump('first.bin', 300 * MiB);
  // Counts the workers ended: a cancelled draw ends the worker that runs it.
  const {page, close} = await openPage(undefined, {
    beforeLoad: () => {
      window.quorvexTestEnded = 0;
      const terminate = Worker.prototype.terminate;
      Worker.prototype.terminate = function () {
        ++window.quorvexTestEnded;
        return terminate.call(this);
      };
    },
  });
  try {
    const count = await renders(page);
    const input = await page.$('#dump');
    await input.uploadFile(large);
    await page.waitForSelector('#progress:not([hidden])', {timeout: 20000});
    // From here on, every card title the page shows is noted.
    await page.evaluate(() => {
      window.quorvexTitles = [];
      new MutationObserver(() => {
        for (const title of document.querySelectorAll('#gallery .title')) {
          window.quorvexTitles.push(title.textContent);
        }
      }).observe(document.getElementById('gallery'), {childList: true, subtree: true,
                                                      characterData: true});
    });
    await input.uploadFile(SAMPLE);
    const shown = await drawDone(page, count);
    checkEqual(await page.evaluate(() => window.quorvexTestEnded), 1, 'workers ended');
    checkEqual(shown.cards.map((card) => card.title).join(), 'sample.bin', 'cards');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('sample'), 'links');
    // Time enough for the first draw to have ended, had it gone on.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const titles = await page.evaluate(() => window.quorvexTitles);
    check(!titles.some((title) => title.startsWith('first.bin')),
          'the cancelled file was shown: ' + titles.join(', '));
    checkEqual(await renders(page), count + 1, 'draws finished');
    checkEqual((await shownNow(page)).cards.map((card) => card.title).join(), 'sample.bin',
               'cards after a while');
  } finally {
    await close();
  }
});

testCase('offline after the first visit; from file:// the page says to serve it', CHROMIUM,
         async () => {
  const {page, close} = await openPage();
  try {
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => {
          navigator.serviceWorker.addEventListener('controllerchange', resolve, {once: true});
        });
      }
    });
    // The cache holds the whole site.
    const cached = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names[0]);
      return (await cache.keys()).map((request) => new URL(request.url).pathname);
    });
    const site = fs.readdirSync(options.site).filter((name) => name !== 'sw.js')
                     .map((name) => '/' + name);
    for (const file of site) {
      check(cached.includes(file), 'not cached: ' + file + ' (cached: ' + cached.join(' ') + ')');
    }
    await page.setOfflineMode(true);
    await page.reload({waitUntil: 'load'});
    await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
    const shown = await pickFiles(page, [SAMPLE]);
    checkEqual(shown.state, 'drawn', 'offline draw');
    checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), nativeRun(SAMPLE, 'sample.bin', []).bmp,
               'offline BMP');
    await page.setOfflineMode(false);

    // Installable: Chromium finds nothing that stops it (but the test's own
    // private browser context), and the manifest names its icons, which are
    // there at their sizes.
    const session = await page.createCDPSession();
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    checkEqual(JSON.stringify(installabilityErrors.filter((e) => e.errorId !== 'in-incognito')),
               '[]', 'installability errors');
    const manifest = await page.evaluate(async () => {
      const href = document.querySelector('link[rel="manifest"]').href;
      return (await fetch(href)).json();
    });
    checkEqual(manifest.display, 'standalone', 'manifest display');
    check(manifest.name && manifest.start_url, 'manifest name and start_url');
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((entry) => entry.sizes === size + 'x' + size &&
                                           !entry.purpose);
      check(icon, 'no ' + size + ' icon');
      const image = decodePng(fs.readFileSync(path.join(options.site, icon.src)));
      checkEqual(image.width + 'x' + image.height, size + 'x' + size, icon.src + ' size');
      // The diamond is true: what is not the background is the same in the
      // mirror.
      const background = image.rgba.readUInt32BE(0);
      for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size / 2; ++x) {
          const left = image.rgba.readUInt32BE(4 * (y * size + x)) === background;
          const right = image.rgba.readUInt32BE(4 * (y * size + size - 1 - x)) === background;
          check(left === right, icon.src + ': the diamond is lopsided at row ' + y);
        }
      }
    }
    // Installed: its own id, an icon for masks, and the files it opens.
    check(manifest.id, 'no id');
    check(manifest.icons.some((entry) => entry.purpose === 'maskable'), 'no maskable icon');
    const accepted = Object.values(manifest.file_handlers[0].accept).flat();
    for (const extension of ['.bin', '.vsf', '.vsz', '.gz', '.zip', '.state']) {
      check(accepted.includes(extension), 'the installed page does not open ' + extension);
    }
  } finally {
    await close();
  }

  const local = await browser.createBrowserContext();
  try {
    const page = await local.newPage();
    await page.goto(pathToFileURL(path.join(options.site, 'index.html')).href);
    await page.waitForSelector('body[data-state="failed"]', {timeout: 10000});
    const said = await page.evaluate(() => document.querySelector('main').innerText);
    check(/must be served/.test(said) && /python3 -m http\.server/.test(said),
          'file:// says: ' + said);
    checkEqual(await page.$eval('#run', (controls) => getComputedStyle(controls).display),
               'none', 'the controls from file://');
    check(!/Failed to fetch/.test(said), 'file:// says "Failed to fetch"');
  } finally {
    await local.close();
  }
});

testCase('hooks and words for assistive technology', CHROMIUM, async () => {
  const {page, close} = await openPage();
  try {
    const hooks = await page.evaluate(() => ({
      dump: document.querySelector('#dump[type="file"][multiple]') !== null,
      switches: document.querySelector('input#switches') !== null,
      scale: document.querySelector('select#scale') !== null,
      palette: document.querySelector('select#palette') !== null,
      copy: document.querySelector('button#copy') !== null,
      draw: document.querySelector('button#draw') !== null,
      sample: document.querySelector('button#sample') !== null,
      cancel: document.querySelector('button#cancel') !== null,
      fit: document.querySelector('#scale option[value="fit"]:checked') !== null,
      live: document.querySelectorAll('[aria-live], [role="status"]').length,
    }));
    checkEqual(JSON.stringify(hooks), JSON.stringify({dump: true, switches: true, scale: true,
                                                      palette: true, copy: true, draw: true,
                                                      sample: true, cancel: true, fit: true,
                                                      live: 1}),
               'hooks (fit the scale at first)');
    const shown = await pickFiles(page, [SAMPLE]);
    check(!shown.status.includes('\n') && shown.status.length < 80,
          'the live line is not one short line: ' + shown.status);
    checkEqual(await page.$eval('#gallery .picture', (canvas) => canvas.getAttribute('role')),
               'img', 'the picture\'s role');
  } finally {
    await close();
  }
});

// ---- Round 3: every way a file arrives, the wrong version, the limits --------------

testCase('the sample button draws the bundled sample; the wrong version is said first, and ' +
         'its button draws again with the switch the hint names', BOTH, async () => {
  const {page, close} = await openPage();
  try {
    let count = await renders(page);
    await page.click('#sample');
    let shown = await drawDone(page, count);
    checkEqual(shown.state, 'drawn', 'the sample: state');
    checkEqual(shown.cards[0].report, nativeRun(SAMPLE, 'sample.bin', []).report,
               'the sample: report');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('sample'), 'the sample: links');
    checkEqual(await page.$eval('#held', (held) => held.textContent), 'sample.bin',
               'the files held');
    checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), nativeRun(SAMPLE, 'sample.bin', []).bmp,
               'the sample: BMP');

    shown = await typeSwitches(page, '/v:2');
    const fix = await page.evaluate(() => {
      const box = document.getElementById('version-fix');
      return {
        hidden: box.hidden,
        words: box.querySelector('.version-words').textContent,
        button: document.getElementById('redraw-version').textContent,
        above: box.getBoundingClientRect().bottom <=
            document.getElementById('gallery').getBoundingClientRect().top,
      };
    });
    check(!fix.hidden && fix.above, 'the hint is not shown first: ' + JSON.stringify(fix));
    checkEqual(fix.words, 'This file looks like BoulderDash 1 but was drawn as BoulderDash 2: ' +
               'the picture is wrong.', 'the hint in plain words');
    checkEqual(fix.button, 'Draw again with /v:1', 'the button');
    checkEqual(shown.status, 'Drew sample.bin, but it looks like BoulderDash 1.', 'the live line');
    check(/hint: .*try \/v:1/.test(shown.cards[0].report), 'the report keeps the hint');

    await page.$eval('#switches', (input) => {
      input.value = '/x:4003 /v:2';
    });
    count = await renders(page);
    await page.click('#redraw-version');
    shown = await drawDone(page, count);
    checkEqual(await page.$eval('#switches', (input) => input.value), '/x:4003 /v:1',
               'the switches after the button');
    checkEqual(shown.cards[0].report, nativeRun(SAMPLE, 'sample.bin', ['/x:4003', '/v:1']).report,
               'the report drawn again');
    checkEqual(await page.$eval('#version-fix', (box) => box.hidden), true,
               'the hint after drawing again');
  } finally {
    await close();
  }
});

testCase('the cave\'s data beside the picture: its counts, and the .txt, .json and .bd that ' +
         'the program makes', BOTH, async () => {
  const {page, close} = await openPage();
  try {
    const shown = await pickFiles(page, [SAMPLE]);
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('sample'), 'links');
    const counts = await page.$eval('#gallery .counts', (list) => list.hidden ? null :
      Array.from(list.querySelectorAll('dt'), (term) => term.textContent + ': ' +
                 term.nextElementSibling.textContent));
    if (DATA_EXTENSIONS.length === 0) {
      checkEqual(counts, null, 'counts from a program that makes no data');
      return;
    }
    for (const extension of DATA_EXTENSIONS) {
      const native = nativeRun(SAMPLE, 'sample.bin', [], 'cave.' + extension);
      checkEqual(native.status, 0, extension + ': native status');
      checkBytes(await linkBytes(page, 'a[download="sample.' + extension + '"]'), native.bmp,
                 'sample.' + extension);
    }
    // The counts as the program's JSON gives them.
    const data = JSON.parse(nativeRun(SAMPLE, 'sample.bin', [], 'cave.json').bmp.toString('utf8'));
    check(counts.includes('diamonds: ' + data.counts.diamonds) &&
          counts.includes('boulders: ' + data.counts.boulders) &&
          counts.includes('Rockford: column ' + data.rockford.column + ', row ' +
                          data.rockford.row), 'counts: ' + counts.join('; '));

    // A lattice beyond the file: the picture, no data, and why in plain words.
    checkEqual(nativeRun(SAMPLE, 'sample.bin', ['/l:fff0'], 'cave.txt').status, 1,
               'native status of the text map with /l:fff0');
    const beyond = await typeSwitches(page, '/l:fff0');
    checkEqual(beyond.state, 'drawn', '/l:fff0: state');
    checkEqual(beyond.cards[0].links.join(' '), 'sample.bmp sample.png', '/l:fff0: links');
    const note = await page.$eval('#gallery .data-note', (p) => p.hidden ? null : p.textContent);
    check(note !== null && /^The cave\u2019s map \(its lattice\) lies beyond/.test(note),
          '/l:fff0: the note on the data: ' + note);
  } finally {
    await close();
  }
});

testCase('the installed page draws the file the system opens it with (the launch queue)',
         CHROMIUM, async () => {
  // The launch queue as an installed page has it; a test page has none, so
  // it is put in place before the page loads, and handed a real handle.
  const {page, close} = await openPage(undefined, {
    beforeLoad: () => {
      Object.defineProperty(window, 'launchQueue', {configurable: true, value: {
        setConsumer: (consumer) => {
          window.quorvexTestConsumer = consumer;
        },
      }});
    },
  });
  try {
    await writeOpfs(page, 'opened.vsf', fs.readFileSync(SAMPLE));
    const count = await renders(page);
    await page.evaluate(async () => {
      const folder = await navigator.storage.getDirectory();
      window.quorvexTestConsumer({files: [await folder.getFileHandle('opened.vsf')]});
    });
    const shown = await drawDone(page, count);
    checkEqual(shown.state, 'drawn', 'state');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('opened'), 'links');
  } finally {
    await close();
  }
});

testCase('a zip of dumps and snapshots: every file in it drawn, folders and the archivers\' ' +
         'own files left out', BOTH, async () => {
  const snapshot = zlib.gunzipSync(fs.readFileSync(path.join(FIXTURES, '3.8-x64.vsf.gz')));
  const zip = workFile('downloaded.zip', makeZip([
    ['saves/cave.vsf', snapshot],
    ['saves/', Buffer.alloc(0)],
    ['__MACOSX/saves/._cave.vsf', Buffer.alloc(100)],
    ['sample.bin', fs.readFileSync(SAMPLE)],
    ['short.bin', Buffer.alloc(1000)],
  ]));
  const short = workFile('short.bin', Buffer.alloc(1000));
  const cave = workFile('cave.vsf', snapshot);
  const {page, close} = await openPage();
  try {
    const shown = await pickFiles(page, [zip]);
    checkEqual(shown.cards.map((card) => card.title.split(' ')[0]).join(' '),
               'sample.bin cave.vsf short.bin', 'cards, in the zip\'s order of names');
    checkEqual(shown.status, 'Drew 2 of 3 files; 1 refused.', 'the live line');
    for (const [card, file, name] of [[0, SAMPLE, 'sample.bin'], [1, cave, 'cave.vsf'],
                                      [2, short, 'short.bin']]) {
      checkEqual(shown.cards[card].report, nativeRun(file, name, []).report, name + ': report');
    }
    checkBytes(await linkBytes(page, 'a[download="cave.bmp"]'),
               nativeRun(earlierSample(), 'sample.bin', []).bmp, 'cave.bmp from the zip');
  } finally {
    await close();
  }
});

testCase('a file over 2 GiB is refused by its size at once, unread', BOTH, async () => {
  const huge = largeDump('huge.bin', 2 * 1024 * MiB + 1);
  const {page, close} = await openPage();
  try {
    const started = Date.now();
    const shown = await pickFiles(page, [huge]);
    const took = Date.now() - started;
    checkEqual(shown.state, 'refused', 'state');
    checkEqual(shown.cards[0].plain, 'The file holds 2,147,483,649 bytes, more than the page ' +
               'can hold (2 GiB, 2,147,483,648 bytes): it was not read.', 'plain words');
    checkEqual(shown.cards[0].report, '', 'a report for a file never read');
    check(took < 3000, 'the refusal took ' + took + ' ms');
  } finally {
    await close();
  }
});

testCase('a file removed after its pick: Draw says so in a person\'s words', BOTH, async () => {
  const file = workFile('removed.bin', fs.readFileSync(SAMPLE));
  const {page, close} = await openPage();
  try {
    checkEqual((await pickFiles(page, [file])).state, 'drawn', 'first draw');
    fs.rmSync(file);
    const count = await renders(page);
    await page.click('#draw');
    const shown = await drawDone(page, count);
    checkEqual(shown.state, 'failed', 'state');
    check(/^(The browser no longer lets the page read removed\.bin|removed\.bin is gone)/
              .test(shown.cards[0].plain) && !/operation was aborted/i.test(shown.cards[0].plain),
          'plain words: ' + shown.cards[0].plain);
    checkEqual(shown.status, 'removed.bin could not be read.', 'the live line');
  } finally {
    await close();
  }
});

testCase('paste, and a dropped folder: every file in it drawn', CHROMIUM, async () => {
  const {page, close} = await openPage();
  try {
    // Ctrl+V of a copied file: the browser hands the page a paste event
    // that carries it.
    let count = await renders(page);
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'pasted.bin'));
      document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: transfer,
                                                               bubbles: true,
                                                               cancelable: true}));
    }, Array.from(fs.readFileSync(SAMPLE)));
    let shown = await drawDone(page, count);
    checkEqual(shown.cards.map((card) => card.title).join(), 'pasted.bin', 'pasted');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('pasted'), 'pasted: links');

    // A folder dropped from the file manager. Headless Chromium makes no
    // drag from the system, so the drop carries the folder as the browser
    // hands it over: an entry whose reader gives its entries in batches,
    // ending with an empty one, here a folder inside it too.
    count = await renders(page);
    await page.evaluate((sample) => {
      const file = (name, bytes) => ({isFile: true, isDirectory: false, name,
                                      file: (ok) => ok(new File([new Uint8Array(bytes)], name))});
      const folder = (name, batches) => ({
        isFile: false, isDirectory: true, name,
        createReader: () => ({readEntries: (ok) => ok(batches.shift() || [])}),
      });
      const saves = folder('saves', [
        [file('b-sample.bin', sample), folder('older', [[file('c-older.bin', sample)]])],
        [file('a-short.bin', new Array(1000).fill(0))],
      ]);
      const drop = new Event('drop', {bubbles: true, cancelable: true});
      Object.defineProperty(drop, 'dataTransfer', {value: {
        types: ['Files'],
        files: [new File([], 'saves')],
        items: [{kind: 'file', webkitGetAsEntry: () => saves}],
      }});
      document.querySelector('h1').dispatchEvent(drop);
    }, Array.from(fs.readFileSync(SAMPLE)));
    shown = await drawDone(page, count);
    checkEqual(shown.cards.map((card) => card.title.split(' ')[0]).join(' '),
               'a-short.bin b-sample.bin c-older.bin', 'the folder\'s files, in name order');
    checkEqual(shown.status, 'Drew 2 of 3 files; 1 refused.', 'the live line');
  } finally {
    await close();
  }
});

testCase('Esc and Cancel end a running read; the page is ready for the next pick', CHROMIUM,
         async () => {
  const large = largeDump('slow.bin', 300 * MiB);
  const {page, close} = await openPage();
  try {
    for (const how of ['Escape', '#cancel']) {
      const count = await renders(page);
      await (await page.$('#dump')).uploadFile(large);
      await page.waitForSelector('#progress:not([hidden])', {timeout: 20000});
      checkEqual(await page.$eval('#cancel', (button) => button.hidden), false,
                 how + ': #cancel while reading');
      if (how === 'Escape') {
        await page.keyboard.press('Escape');
      } else {
        await page.click(how);
      }
      const shown = await drawDone(page, count, 5000);
      checkEqual(shown.state, 'cancelled', how + ': state');
      check(/^Cancelled/.test(shown.status), how + ': the live line: ' + shown.status);
      checkEqual(await page.$eval('#cancel', (button) => button.hidden), true,
                 how + ': #cancel after');
      checkEqual(await page.$eval('#progress', (bar) => bar.hidden), true, how + ': progress');
    }
    checkEqual((await pickFiles(page, [SAMPLE])).state, 'drawn', 'a pick after cancelling');
  } finally {
    await close();
  }
});

testCase('50 files: all drawn in a grid, the main thread never busy 50 ms', CHROMIUM,
         async () => {
  const files = [];
  for (let i = 0; i < 50; ++i) {
    const file = path.join(work, 'many', 'cave' + String(i).padStart(2, '0') + '.bin');
    fs.mkdirSync(path.dirname(file), {recursive: true});
    fs.copyFileSync(SAMPLE, file);
    files.push(file);
  }
  await drawWithoutLongTasks(async (page) => {
    const count = await renders(page);
    await (await page.$('#dump')).uploadFile(...files);
    const shown = await drawDone(page, count, 120000);
    checkEqual(shown.state, 'drawn', 'state');
    checkEqual(shown.cards.length, 50, 'cards');
    checkEqual(shown.status, 'Drew 50 of 50 files.', 'the live line');
    check(shown.cards.every((card, i) => card.links.join(' ') ===
                            pictureLinks('cave' + String(i).padStart(2, '0'))),
          'links of the 50 cards');
  });
});

// ---- The run ---------------------------------------------------------------------

async function main() {
  server = await serveSite(options.site, options.python || 'python3');
  browser = await launchBrowser(puppeteer, BROWSER, options.executable || findBrowser(BROWSER));
  const selected = options.only.length === 0 ? cases :
      cases.filter((c) => options.only.some((word) => c.name.includes(word)));
  for (const {name, body} of selected) {
    const started = Date.now();
    try {
      await body();
      ++passed;
      console.log('PASS ' + name + ' (' + (Date.now() - started) + ' ms)');
    } catch (failure) {
      ++failed;
      console.log('FAIL ' + name + '\n  ' +
                  (failure instanceof Failure ? failure.message : failure.stack));
    }
  }
  // Over the whole run: nothing went wrong on any page, nothing was asked of
  // another host, and every file the pages asked for is in the site.
  const problemName = BROWSER + ': no page error and no request beyond ' + server.origin;
  const listing = new Set(fs.readdirSync(options.site).map((name) => '/' + name));
  for (const asked of requested) {
    if (!listing.has(asked)) {
      problems.push('asked for a file not in the site: ' + asked);
    }
  }
  if (problems.length === 0) {
    ++passed;
    console.log('PASS ' + problemName);
  } else {
    ++failed;
    console.log('FAIL ' + problemName + '\n  ' + problems.join('\n  '));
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
console.log(BROWSER + ': ' + passed + ' passed, ' + failed + ' failed');
process.exit(status);
