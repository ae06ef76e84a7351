// What the page's tests share: their settings and the native quorvex as the
// reference (page_reference.mjs, exported here too), and the page driven in
// a real browser, the system's Chromium or Firefox ESR, headless, by
// puppeteer-core (Firefox over WebDriver BiDi), with the site served by
// "python3 -m http.server" on 127.0.0.1. Each test
// file holds the cases of one concern on node:test; the browser and the
// server start before its first case and end after its last, and its last
// case holds what every page of the file did: no page error, no request
// beyond the site, no file asked for that the site lacks.
//
//   node tests/web/test_FILE.mjs --site DIR --native QUORVEX --modules DIR
//                                [--browser chromium|firefox] [--executable PATH]
//                                [--python PATH]
//
//   --site        the web build's site folder
//   --native      a native quorvex, the reference for reports and bitmaps
//   --modules     the node_modules folder that holds puppeteer-core
//   --browser     which browser (default chromium)
//   --executable  its program (default: found on PATH, or $CHROMIUM, $FIREFOX)
//
// node's --test-name-pattern=WORDS (before the file's name) runs only the
// cases whose names match. Some cases need what only Chromium offers
// puppeteer (offline mode, permissions, long tasks, a phone's viewport) and
// are cases of Chromium's run alone.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {BROWSER, options, work} from './page_reference.mjs';
import {findBrowser, launchBrowser, serveSite} from './page_support.mjs';

export * from './page_reference.mjs';

const puppeteer = createRequire(path.join(path.resolve(options.modules), 'index.js'))(
    'puppeteer-core');

// ---- Cases and checks ------------------------------------------------------------

export const BOTH = ['chromium', 'firefox'];
export const CHROMIUM = ['chromium'];
let registered = 0;

// A case of this file for both browsers, or for those named.
export function testCase(name, browsers, body) {
  if (browsers.includes(BROWSER)) {
    ++registered;
    test(name, body);
  }
}

class Failure extends Error {}
export function check(condition, message) {
  if (!condition) {
    throw new Failure(message);
  }
}
export function checkEqual(actual, expected, what) {
  if (actual !== expected) {
    throw new Failure(what + ':\n  expected ' + JSON.stringify(expected) + '\n  got      ' +
                      JSON.stringify(actual));
  }
}
export function checkBytes(actual, expected, what) {
  check(actual !== null && actual !== undefined, what + ': no bytes');
  check(Buffer.compare(Buffer.from(actual), Buffer.from(expected)) === 0,
        what + ': ' + actual.length + ' bytes that differ from the reference\'s ' +
            expected.length);
}

// ---- Driving the page ------------------------------------------------------------

const problems = [];          // page errors, console errors, requests beyond the site
const requested = new Set();  // paths of the site that the pages asked for
export let server;
export let browser;

export async function openPage(viewport, {beforeLoad} = {}) {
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

export async function renders(page) {
  return page.evaluate(() => Number(document.body.dataset.renders));
}

// What the page shows once it has finished one more draw than `count`.
export async function drawDone(page, count, timeout) {
  await page.waitForFunction((n) => Number(document.body.dataset.renders) > n,
                             {timeout: timeout || 20000}, count);
  return shownNow(page);
}

export async function shownNow(page) {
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
export async function linkBytes(page, selector) {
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
export async function pickFiles(page, files) {
  const count = await renders(page);
  const input = await page.$('#dump');
  await input.uploadFile(...files);
  return drawDone(page, count);
}

export async function typeSwitches(page, text) {
  const count = await renders(page);
  await page.click('#switches', {clickCount: 3});
  await page.keyboard.press('Backspace');
  await page.type('#switches', text);
  await page.keyboard.press('Enter');
  return drawDone(page, count);
}

export async function choose(page, selector, value) {
  const count = await renders(page);
  await page.select(selector, value);
  return drawDone(page, count);
}

// Chromium's own file picker (showOpenFilePicker), which headless Chromium
// cannot show, is replaced before the page loads by one that hands out
// handles to files of the page's private file system (OPFS): real
// FileSystemFileHandles, as the picker gives. The test writes those files
// with writeOpfs(). Each pick gets the names in window.quorvexTestPick.
export function fakePicker() {
  window.showOpenFilePicker = async () => {
    const folder = await navigator.storage.getDirectory();
    return Promise.all(window.quorvexTestPick.map((name) => folder.getFileHandle(name)));
  };
}

export async function writeOpfs(page, name, bytes) {
  await page.evaluate(async (n, data) => {
    const folder = await navigator.storage.getDirectory();
    const handle = await folder.getFileHandle(n, {create: true});
    const writable = await handle.createWritable();
    await writable.write(new Uint8Array(data));
    await writable.close();
  }, name, Array.from(bytes));
}

// A synthetic drop of the given files ([name, bytes]) on the page's heading.
export async function dropFiles(page, files) {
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
export async function canvasPixels(page) {
  const text = await page.evaluate(() => {
    const canvas = document.querySelector('#gallery .picture');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return window.quorvexTestBase64(new Uint8Array(data.buffer));
  });
  return Buffer.from(text, 'base64');
}


// ---- The browser and the server of a file's cases ----------------------------------

before(async () => {
  server = await serveSite(options.site, options.python || 'python3');
  browser = await launchBrowser(puppeteer, BROWSER, options.executable || findBrowser(BROWSER));
});

after(async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    server.close();
  }
  fs.rmSync(work, {recursive: true, force: true});
});

// The file's last case: over all its pages, nothing went wrong, nothing was
// asked of another host, and every file the pages asked for is in the site.
// A file with no case for the browser asked for is a mistake in how it is
// run, not a pass.
export function endOfCases() {
  if (registered === 0) {
    throw new Error('no case of this file runs in ' + BROWSER);
  }
  test(BROWSER + ': no page error and no request beyond the site', () => {
    const listing = new Set(fs.readdirSync(options.site).map((name) => '/' + name));
    for (const asked of requested) {
      if (!listing.has(asked)) {
        problems.push('asked for a file not in the site: ' + asked);
      }
    }
    check(problems.length === 0, problems.join('\n  '));
  });
}
