#!/usr/bin/env node
// The page's picture, report and downloads against the native quorvex's for
// the same file and switches: the sample, snapshots, a refusal in quorvex's
// and in plain words, the switches, the wrong version and the cave's data.
//
// Run as every page test is (page_harness.mjs tells how).

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {BOTH, BROWSER, CHROMIUM, DATA_EXTENSIONS, FAN_FIXTURES, FIXTURES, SAMPLE, canvasPixels,
        check, checkBytes, checkEqual, choose, drawDone, dropFiles, earlierSample, endOfCases,
        fakePicker, gunzipFixture, linkBytes, nativeRun, openPage, options, pickFiles,
        pictureLinks, renders, testCase, typeSwitches, workFile, writeOpfs} from './page_harness.mjs';
import {decodePng, pixelsOfBmp} from './page_support.mjs';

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
      checkEqual(shown.cards[0].links.join(' '), pictureLinks('cave', snapshot),
                 fixture + ': links');
      checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), reference, fixture + ': BMP');
    }
    // A fan's compressed files as they are: the picture is named after the
    // file without its extensions.
    for (const [fixture, stem] of [['x64sc.vsz', 'x64sc'], ['x128_c64mode.vsf.gz', 'x128_c64mode']]) {
      const file = workFile(fixture, fs.readFileSync(path.join(FAN_FIXTURES, fixture)));
      const shown = await pickFiles(page, [file]);
      checkEqual(shown.state, 'drawn', fixture + ': page state');
      checkEqual(shown.cards[0].report, nativeRun(file, fixture, []).report, fixture + ': report');
      checkEqual(shown.cards[0].links.join(' '), pictureLinks(stem, file), fixture + ': links');
      checkBytes(await linkBytes(page, 'a[download$=".bmp"]'), reference, fixture + ': BMP');
    }
  } finally {
    await close();
  }
});

testCase('files that are no dump: a picture and a text said to be what they are, in the ' +
         'program\'s words', BOTH, async () => {
  // A line of text, again and again.
  const text = (length) => Buffer.from('Notes on the cave, to read later.\n'.repeat(
      Math.ceil(length / 34))).subarray(0, length);
  const png = fs.readFileSync(path.join(options.site, 'screenshot-sample.png'));
  // [name, bytes, the plain words, a warning on a drawn card (null: refused)]
  const rows = [
    ['cave.png', png, 'This is not a C64 memory dump: it looks like a PNG picture.', null],
    ['notes.txt', text(3000), 'This is not a C64 memory dump: it looks like text.', null],
    ['readme-big.txt', text(136 * 1024), null,
     'quorvex: this does not look like a BoulderDash dump (it looks like text)'],
  ];
  const {page, close} = await openPage();
  try {
    for (const [name, bytes, words, warning] of rows) {
      const file = workFile(name, bytes);
      const native = nativeRun(file, name, []);
      const shown = await dropFiles(page, [[name, bytes]]);
      const card = shown.cards[0];
      checkEqual(card.report, native.report, name + ': the report, word for word');
      if (warning) {
        checkEqual(native.status, 0, name + ': native status');
        checkEqual(card.plain, warning, name + ': the warning on the card');
        checkEqual(card.refused, false, name + ': refused');
        checkEqual(shown.status, 'Drew ' + name + '. ' + warning, name + ': the live line');
        checkEqual(await page.$eval('#gallery .card', (c) => c.classList.contains('warned')),
                   true, name + ': the card is not marked as warned');
      } else {
        checkEqual(native.status, 1, name + ': native status');
        checkEqual(card.plain, words, name + ': plain words');
        checkEqual(card.title, name + ' \u2014 Could not draw this file', name + ': title');
      }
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
    // The live line says why, for a screen reader hears nothing else.
    checkEqual(shown.status, 'small.bin was refused. ' + card.plain, 'the live line');
    const border = await page.evaluate(
        () => getComputedStyle(document.querySelector('.card .report')).borderTopColor);
    check(border !== 'rgb(200, 200, 204)', 'the report of a refusal looks like any other');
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
  // A refusal's title: the file's fault, or the switches' (the file is fine).
  const FILE = 'Could not draw this file';
  const SWITCH = 'Not drawn: a switch is wrong';
  const rows = [
    ['/v:2', SAMPLE, 0, null, null],
    ['/x:4003   /c:2413', SAMPLE, 0, null, null],
    ['/q:1', SAMPLE, 0, null, null],
    ['/v:3', SAMPLE, 1, /^A switch has a value that quorvex cannot take/, SWITCH],
    ['/b:zz', SAMPLE, 1, /^A switch has a value that quorvex cannot take/, SWITCH],
    ['v:2', SAMPLE, 1, /^\u201cv:2\u201d is not a switch: every switch starts with a slash/,
     SWITCH],
    ['/b:8000', SAMPLE, 1, /^The cave is not where the switches say/, FILE],
    ['/b:c000', short, 1, /^The cave is not where the switches say/, FILE],
    ['', short, 1, /^The file is too short for a C64 memory dump: it holds 1,000 bytes/, FILE],
    ['', broken, 1, /^This VICE snapshot cannot be read/, FILE],
  ];
  const {page, close} = await openPage();
  try {
    let picked = null;
    for (const [text, file, status, words, title] of rows) {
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
      checkEqual(card.links.join(' '),
                 status === 0 ? pictureLinks(path.parse(name).name, file) : '',
                 text + ': download links');
      if (words) {
        check(words.test(card.plain), text + ': plain words: ' + card.plain);
      } else {
        checkEqual(card.plain, '', text + ': plain words for a success');
      }
      checkEqual(card.title, title ? name + ' \u2014 ' + title : name, text + ': title');
      // The keyboard's focus is on the result, not on the field left behind.
      checkEqual(await page.evaluate(() => document.activeElement ===
                                            document.querySelector('#gallery .card .title')),
                 true, text + ': focus on the card\'s title');
    }
  } finally {
    await close();
  }
});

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

// Every message the page posts to its worker, by type, with the fields that
// carry a file or bytes (anywhere inside them): window.quorvexSent.
function notePosts() {
  window.quorvexSent = [];
  const carries = (value, depth) => value instanceof Blob || value instanceof ArrayBuffer ||
      ArrayBuffer.isView(value) || (depth < 4 && value !== null && typeof value === 'object' &&
                                    Object.values(value).some((inner) => carries(inner, depth + 1)));
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, transfer) {
    const carried = Object.keys(message).filter((key) => carries(message[key], 0));
    window.quorvexSent.push(message.type + (carried.length ? ':' + carried.join('+') : ''));
    return post.call(this, message, transfer);
  };
}

testCase('the worker keeps the draw: each file goes down once, its PNG, data and zip are ' +
         'asked for by card', BOTH, async () => {
  const second = workFile('second.bin', fs.readFileSync(SAMPLE));
  const {page, close} = await openPage(undefined, {beforeLoad: notePosts});
  try {
    const shown = await pickFiles(page, [SAMPLE, second]);
    checkEqual(shown.zip.join(), 'caves.zip', 'the zip');
    // Another palette: the PNGs and the zip again, from what the worker kept.
    await choose(page, '#palette', 'colodore');
    const sent = await page.evaluate(() => window.quorvexSent);
    checkEqual(sent.filter((type) => type.includes(':')).join(' '), 'run:file run:file',
               'the messages that carried a file or bytes (all: ' + sent.join(' ') + ')');
    checkEqual(sent.filter((type) => type === 'png').length, 4, 'PNGs asked for');
    checkEqual(sent.filter((type) => type === 'zip').length, 2, 'zips asked for');
    check(sent.includes('data'), 'no data asked for: ' + sent.join(' '));
  } finally {
    await close();
  }
});

endOfCases();
