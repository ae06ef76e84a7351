#!/usr/bin/env node
// The site: offline after the first visit, the manifest and its icons, and
// from file:// the words that say to serve the page.
//
// Run as every page test is (page_harness.mjs tells how).

import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {CHROMIUM, SAMPLE, browser, check, checkBytes, checkEqual, endOfCases, linkBytes, nativeRun,
        openPage, options, pickFiles, testCase} from './page_harness.mjs';
import {decodePng} from './page_support.mjs';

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
    // Each extension under one type: the system asks which type a file is
    // by its extension.
    const twice = accepted.filter((extension, i) => accepted.indexOf(extension) !== i);
    checkEqual(twice.join(' '), '', 'extensions under two types');
    // A file opened with the installed page goes to the window already open.
    checkEqual(JSON.stringify(manifest.launch_handler), '{"client_mode":"focus-existing"}',
               'launch_handler');
    // Its screenshots are in the site at the sizes the manifest says, and
    // Chromium reads them without a complaint.
    check(Array.isArray(manifest.screenshots) && manifest.screenshots.length > 0,
          'no screenshots');
    for (const shot of manifest.screenshots) {
      const image = decodePng(fs.readFileSync(path.join(options.site, shot.src)));
      checkEqual(image.width + 'x' + image.height, shot.sizes, shot.src + ' size');
      checkEqual(shot.type, 'image/png', shot.src + ' type');
      check(['wide', 'narrow'].includes(shot.form_factor) && shot.label,
            shot.src + ': form factor and label');
    }
    const parsed = await session.send('Page.getAppManifest');
    checkEqual(JSON.stringify(parsed.errors), '[]', 'the manifest\'s errors as Chromium reads it');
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

endOfCases();
