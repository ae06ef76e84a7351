#!/usr/bin/env node
// Every way a file arrives: picked again under the same name, several
// picked or dropped (a gallery and one zip), a zip of dumps, the installed
// page's launch queue, a file removed after its pick, a paste and a dropped
// folder.
//
// Run as every page test is (page_harness.mjs tells how).

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {BOTH, CHROMIUM, FIXTURES, SAMPLE, browser, check, checkBytes, checkEqual, drawDone,
        dropFiles, earlierSample, endOfCases, fakePicker, gunzipFixture, linkBytes, nativeRun, openPage,
        pickFiles, pictureLinks, renders, testCase, workFile, writeOpfs} from './page_harness.mjs';
import {makeZip, readZip} from './page_support.mjs';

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
               pictureLinks('sample') + ' | ' + pictureLinks('cave', snapshot) + ' | ',
               'links per card');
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
    checkEqual([...zip.keys()].join(' '),
               pictureLinks('sample') + ' ' + pictureLinks('cave', snapshot), 'zip entries');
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
               pictureLinks('cave') + ' | ' + pictureLinks('cave-2', snapshot), 'dropped: links');
    const veiled = await page.evaluate(() => !document.getElementById('drop-veil').hidden);
    check(!veiled, 'the drop veil stays after the drop');
    const droppedZip = readZip(await linkBytes(page, '#zip a[download$=".zip"]'));
    checkBytes(droppedZip.get('cave-2.bmp'), snapshotNative.bmp, 'dropped zip: cave-2.bmp');

    // Two files of one name, with no folder the browser tells: the second
    // card told apart by its number.
    const twins = await dropFiles(page, [['cave.vsf', fs.readFileSync(snapshot)],
                                         ['cave.vsf', fs.readFileSync(snapshot)]]);
    checkEqual(twins.cards.map((card) => card.title).join(' | '), 'cave.vsf | cave.vsf (2)',
               'two files of one name: titles');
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
    ['older/sample.bin', fs.readFileSync(SAMPLE)],
    ['short.bin', Buffer.alloc(1000)],
  ]));
  const short = workFile('short.bin', Buffer.alloc(1000));
  const cave = workFile('cave.vsf', snapshot);
  const {page, close} = await openPage();
  try {
    const shown = await pickFiles(page, [zip]);
    // Each card keeps the folders its file is in inside the zip.
    checkEqual(shown.cards.map((card) => card.title.split(' ')[0]).join(' '),
               'older/sample.bin sample.bin saves/cave.vsf short.bin',
               'cards, in the zip\'s order of names');
    checkEqual(shown.status, 'Drew 3 of 4 files; 1 refused.', 'the live line');
    for (const [card, file, name] of [[0, SAMPLE, 'sample.bin'], [1, SAMPLE, 'sample.bin'],
                                      [2, cave, 'cave.vsf'], [3, short, 'short.bin']]) {
      checkEqual(shown.cards[card].report, nativeRun(file, name, []).report, name + ': report');
    }
    checkBytes(await linkBytes(page, 'a[download="cave.bmp"]'),
               nativeRun(earlierSample(), 'sample.bin', []).bmp, 'cave.bmp from the zip');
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
    checkEqual(shown.status, 'removed.bin could not be read. ' + shown.cards[0].plain,
               'the live line, with the reason');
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
      const file = (where, bytes) => {
        const name = where.slice(where.lastIndexOf('/') + 1);
        return {isFile: true, isDirectory: false, name, fullPath: where,
                file: (ok) => ok(new File([new Uint8Array(bytes)], name))};
      };
      const folder = (where, batches) => ({
        isFile: false, isDirectory: true, name: where.slice(where.lastIndexOf('/') + 1),
        fullPath: where, createReader: () => ({readEntries: (ok) => ok(batches.shift() || [])}),
      });
      const saves = folder('/saves', [
        [file('/saves/b-sample.bin', sample), folder('/saves/older', [
          [file('/saves/older/c-older.bin', sample), file('/saves/older/b-sample.bin', sample)],
        ])],
        [file('/saves/a-short.bin', new Array(1000).fill(0))],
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
    // Two files of one name: each card shows the folders it is in.
    checkEqual(shown.cards.map((card) => card.title.split(' ')[0]).join(' '),
               'a-short.bin saves/b-sample.bin saves/older/b-sample.bin c-older.bin',
               'the folder\'s files, in name order');
    checkEqual(shown.status, 'Drew 3 of 4 files; 1 refused.', 'the live line');
  } finally {
    await close();
  }
});

endOfCases();
