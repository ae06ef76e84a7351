#!/usr/bin/env node
// The view: fit on a desktop and a phone, the scale and palette of the view
// and the PNG, the copy to the clipboard, and the words and hooks for
// assistive technology.
//
// Run as every page test is (page_harness.mjs tells how).

import {BOTH, CHROMIUM, SAMPLE, browser, canvasPixels, check, checkBytes, checkEqual, choose,
        endOfCases, linkBytes, nativeRun, openPage, options, pickFiles, server, testCase}
    from './page_harness.mjs';
import {decodePng, pixelsOfBmp} from './page_support.mjs';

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

// Fit in each of `rows`: [viewport, switches (/v:2 puts the version's
// warning above the card), whether the picture is beside its facts].
async function checkFit(rows) {
  for (const [viewport, switches, beside] of rows) {
    const {page, close} = await openPage(viewport);
    try {
      await page.type('#switches', switches);
      const shown = await pickFiles(page, [SAMPLE]);
      checkEqual(shown.state, 'drawn', 'page state at ' + viewport.width);
      const box = await page.evaluate(() => {
        const edges = (selector) => {
          const element = document.querySelector(selector);
          if (!element || element.hidden) {
            return null;
          }
          const rect = element.getBoundingClientRect();
          return {top: rect.top, bottom: rect.bottom, left: rect.left, right: rect.right,
                  width: rect.width};
        };
        const canvas = document.querySelector('#gallery .picture');
        return {
          picture: edges('#gallery .picture'),
          report: edges('#gallery .report'),
          words: edges('#gallery .words'),
          counts: edges('#gallery .counts'),
          downloads: edges('#gallery .downloads'),
          fix: edges('#version-fix'),
          controls: edges('#run'),
          width: canvas.clientWidth,
          height: canvas.clientHeight,
          shownWidth: canvas.getBoundingClientRect().width,
          ratio: window.devicePixelRatio,
          scrollY: window.scrollY,
          rendering: getComputedStyle(canvas).imageRendering,
          pageWidth: document.documentElement.scrollWidth,
          pageHeight: document.documentElement.scrollHeight,
          rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
        };
      });
      const at = ' at ' + viewport.width + ' x ' + viewport.height + ' ' + switches + ': ' +
          JSON.stringify(box);
      const {picture} = box;
      checkEqual(box.rendering, 'pixelated', 'image-rendering' + at);
      check(box.pageWidth <= viewport.width, 'the page scrolls sideways' + at);
      check(Math.abs(box.height * 640 - box.width * 352) < 640, 'aspect ratio' + at);
      // Every picture's pixel edge on a device pixel's.
      const devicePixels = box.shownWidth * box.ratio;
      check(Math.abs(devicePixels - Math.round(devicePixels)) < 0.01,
            'the picture is not whole device pixels wide' + at);
      check(picture.left >= 0 && picture.right <= viewport.width, 'the picture does not fit' + at);
      if (beside) {
        check(box.report.left >= picture.right, 'the report is not beside the picture' + at);
        check(box.width > 640, 'the picture is no larger than 1 x' + at);
        // One screen: nothing scrolled away, the warning, the picture, its
        // counts and downloads in the window.
        checkEqual(box.scrollY, 0, 'the page scrolled' + at);
        check(box.pageHeight <= viewport.height, 'the page is longer than the window' + at);
        for (const part of ['picture', 'counts', 'downloads', 'controls']) {
          check(box[part] && box[part].top >= 0 && box[part].bottom <= viewport.height,
                'the ' + part + ' are not on the screen' + at);
        }
        if (switches === '/v:2') {
          check(box.fix && box.fix.top >= 0 && box.fix.bottom <= picture.top,
                'the warning is not above the picture, on the screen' + at);
        }
        // The largest that fits: the picture takes the room's height, or
        // leaves its facts their narrowest column (22rem).
        check(viewport.height - picture.bottom <= 1.25 * box.rem ||
              box.words.width <= 22 * box.rem + 2, 'the picture could be larger' + at);
      } else {
        check(box.report.top >= picture.bottom, 'the picture does not come first' + at);
        check(box.width >= viewport.width - 16, 'the picture is not the window\'s width' + at);
        check(picture.top + box.scrollY <= (viewport.height > 700 ? 320 : 667 - 206),
              'the picture starts too low' + at);
      }
    } finally {
      await close();
    }
  }
}

testCase('fit on a desktop: the picture as large as fits beside its facts, all on one screen',
         BOTH, () => checkFit([
  [{width: 1366, height: 768}, '/v:2', true],
  [{width: 1366, height: 768}, '/v:1', true],
  [{width: 1280, height: 800}, '', true],
  [{width: 1920, height: 1080}, '', true],
]));

testCase('fit at a fractional device pixel ratio, and on phones first, at the full width',
         CHROMIUM, () => {
  const phone = {isMobile: true, hasTouch: true, deviceScaleFactor: 2};
  return checkFit([
    [{width: 1366, height: 768, deviceScaleFactor: 1.5}, '', true],
    [{width: 390, height: 844, ...phone}, '/v:1', false],
    [{width: 375, height: 667, ...phone}, '', false],
  ]);
});

// Where the middle of the lattice's tile (column, row) is on the screen.
async function tileOnScreen(page, column, row) {
  return page.evaluate((c, r) => {
    const canvas = document.querySelector('#gallery .picture');
    const box = canvas.getBoundingClientRect();
    const scale = box.width / canvas.width;
    return [box.left + (16 * c + 8) * scale, box.top + (16 * r + 8) * scale];
  }, column, row);
}

const cellLine = (page) => page.$eval('#gallery .cell', (line) => line.hidden ? null :
                                      line.textContent);
const shownWidth = (page) => page.$eval('#gallery .picture',
                                        (canvas) => canvas.getBoundingClientRect().width);

testCase('a tile says what it is under the pointer; the wheel, a drag and the keys zoom and ' +
         'pan the view alone', BOTH, async () => {
  {
    const {page, close} = await openPage({width: 1366, height: 768});
    try {
      await pickFiles(page, [SAMPLE]);
      // [column, row, the line] of the sample's map
      for (const [column, row, words] of [
        [3, 2, 'Rockford at column 3, row 2'],
        [0, 0, 'Steel wall at column 0, row 0'],
        [5, 1, 'Boulder at column 5, row 1'],
        [34, 18, 'Out-box, open at column 34, row 18'],
        [39, 16, 'Out-box, closed at column 39, row 16'],
        [19, 11, 'Butterfly facing down at column 19, row 11'],
        [5, 16, 'Firefly facing left at column 5, row 16'],
        [31, 15, 'Space at column 31, row 15'],
      ]) {
        await page.mouse.move(...await tileOnScreen(page, column, row));
        checkEqual(await cellLine(page), words, 'the line at column ' + column + ', row ' + row);
      }
      const png = await linkBytes(page, 'a[download$=".png"]');
      const fitWidth = await shownWidth(page);

      // The wheel zooms about the pointer: the tile under it stays there.
      const [x, y] = await tileOnScreen(page, 30, 15);
      await page.mouse.move(x, y);
      await page.mouse.wheel({deltaY: -100});
      await page.mouse.wheel({deltaY: -100});
      const zoomed = await shownWidth(page);
      check(Math.abs(zoomed - fitWidth * 1.5625) < 2, 'two turns of the wheel: ' + fitWidth +
            ' to ' + zoomed);
      await page.mouse.move(x + 1, y);
      checkEqual(await cellLine(page), 'Dirt at column 30, row 15',
                 'the tile under the pointer after the zoom');
      // A drag pans the frame.
      const before = await page.$eval('#gallery .view', (view) => view.scrollLeft);
      await page.mouse.down();
      await page.mouse.move(x + 100, y, {steps: 4});
      await page.mouse.up();
      const after = await page.$eval('#gallery .view', (view) => view.scrollLeft);
      check(before >= 100 && Math.abs(before - after - 100) <= 1,
            'the drag panned from ' + before + ' to ' + after);

      // The keys on the focused frame: + zooms in, 0 goes back to fit.
      await page.focus('#gallery .view');
      await page.keyboard.press('+');
      check(await shownWidth(page) > zoomed + 1, 'the + key did not zoom in');
      await page.keyboard.press('0');
      checkEqual(await shownWidth(page), fitWidth, 'the 0 key: back to fit');
      await page.keyboard.press('-');
      checkEqual(await shownWidth(page), fitWidth, 'zoomed out below fit');

      // None of it made another PNG, nor changed the Scale select.
      checkEqual(await page.$eval('#scale', (select) => select.value), 'fit', 'the Scale select');
      checkBytes(await linkBytes(page, 'a[download$=".png"]'), png, 'the PNG after the zoom');
    } finally {
      await close();
    }
  }
  {
    // A narrow window, whose page scrolls: the wheel scrolls it, Ctrl and
    // the wheel zoom.
    const {page, close} = await openPage({width: 800, height: 600});
    try {
      await pickFiles(page, [SAMPLE]);
      const fitWidth = await shownWidth(page);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.mouse.move(...await tileOnScreen(page, 20, 11));
      await page.mouse.wheel({deltaY: 200});
      await page.waitForFunction(() => window.scrollY > 0, {timeout: 5000});
      checkEqual(await shownWidth(page), fitWidth, 'the wheel zoomed a page that scrolls');
      await page.mouse.move(...await tileOnScreen(page, 20, 11));
      await page.keyboard.down('Control');
      await page.mouse.wheel({deltaY: -100});
      await page.keyboard.up('Control');
      check(Math.abs(await shownWidth(page) - fitWidth * 1.25) < 2,
            'Ctrl and the wheel did not zoom: ' + fitWidth + ' to ' + await shownWidth(page));
    } finally {
      await close();
    }
  }
});

testCase('a phone: a tap names the tile, two fingers apart zoom in', CHROMIUM, async () => {
  {
    const {page, close} = await openPage({width: 390, height: 844, isMobile: true,
                                          hasTouch: true, deviceScaleFactor: 2});
    try {
      await pickFiles(page, [SAMPLE]);
      await page.touchscreen.tap(...await tileOnScreen(page, 3, 2));
      checkEqual(await cellLine(page), 'Rockford at column 3, row 2', 'the line after a tap');
      const fitWidth = await shownWidth(page);
      const [x, y] = await tileOnScreen(page, 20, 11);
      const session = await page.createCDPSession();
      const fingers = (spread) => [{x: x - spread, y, id: 1}, {x: x + spread, y, id: 2}];
      await session.send('Input.dispatchTouchEvent', {type: 'touchStart',
                                                       touchPoints: fingers(20)});
      for (const spread of [30, 40, 50, 60]) {
        await session.send('Input.dispatchTouchEvent', {type: 'touchMove',
                                                         touchPoints: fingers(spread)});
      }
      await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
      const pinched = await shownWidth(page);
      check(Math.abs(pinched - fitWidth * 3) < 3, 'the pinch: ' + fitWidth + ' to ' + pinched);
      checkEqual(await page.evaluate(() => document.documentElement.scrollWidth), 390,
                 'the page\'s width after the pinch');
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
      // One line of the page's, and the All caves dialog's own (the page
      // behind a modal dialog is out of a screen reader's reach).
      live: Array.from(document.querySelectorAll('[aria-live], [role="status"]'))
          .filter((region) => !region.closest('dialog')).length,
      dialogLive: document.querySelectorAll('dialog [role="status"]').length,
    }));
    checkEqual(JSON.stringify(hooks), JSON.stringify({dump: true, switches: true, scale: true,
                                                      palette: true, copy: true, draw: true,
                                                      sample: true, cancel: true, fit: true,
                                                      live: 1, dialogLive: 1}),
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

endOfCases();
