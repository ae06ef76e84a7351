#!/usr/bin/env node
// The look of the page in either colour scheme: every control readable
// against what is behind it, the grid's words kept in their cards, a grid's
// card opened to full size, and the phone's controls shown whole.
//
// Run as every page test is (page_harness.mjs tells how).

import {createRequire} from 'node:module';
import path from 'node:path';

import {BOTH, BROWSER, FAN_FIXTURES, SAMPLE, check, checkEqual, endOfCases, openPage, options,
        pickFiles, server, workFile, testCase} from './page_harness.mjs';
import {findBrowser} from './page_support.mjs';

// A page in the colour scheme asked for. Chromium emulates it; Firefox over
// WebDriver BiDi cannot, so a Firefox of its own is started with its
// preference for the pages' scheme (0 dark, 1 light).
async function pageInScheme(scheme, viewport) {
  if (BROWSER !== 'firefox') {
    const opened = await openPage(viewport);
    await opened.page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    return opened;
  }
  const puppeteer = createRequire(path.join(path.resolve(options.modules), 'index.js'))(
      'puppeteer-core');
  const own = await puppeteer.launch({
    browser: 'firefox', headless: true,
    executablePath: options.executable || findBrowser('firefox'),
    extraPrefsFirefox: {'layout.css.prefers-color-scheme.content-override':
                            scheme === 'dark' ? 0 : 1},
  });
  const page = await own.newPage();
  await page.setViewport(viewport);
  await page.goto(server.origin + '/', {waitUntil: 'load'});
  await page.waitForSelector('body[data-state="ready"]', {timeout: 20000});
  return {page, close: () => own.close()};
}

// Every control and link on the page that is shown, with its contrast
// against the colour behind it (WCAG's ratio of relative luminances; the
// background is the first ancestor's that is not transparent, blended over
// the one behind it where it is see-through).
function contrasts() {
  const channels = (text) => {
    const parts = text.match(/[\d.]+/g).map(Number);
    return {rgb: parts.slice(0, 3), alpha: parts.length > 3 ? parts[3] : 1};
  };
  const background = (element) => {
    const layers = [];
    for (let at = element; at; at = at.parentElement) {
      const colour = channels(getComputedStyle(at).backgroundColor);
      if (colour.alpha > 0) {
        layers.push(colour);
        if (colour.alpha === 1) {
          break;
        }
      }
    }
    let rgb = [255, 255, 255];
    for (const layer of layers.reverse()) {
      rgb = rgb.map((value, i) => layer.rgb[i] * layer.alpha + value * (1 - layer.alpha));
    }
    return rgb;
  };
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((value) => {
      const c = value / 255;
      return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const selector = 'button, label.button, select, input[type="text"], a, .hint, #status';
  return Array.from(document.querySelectorAll(selector))
      .filter((element) => element.getClientRects().length > 0 &&
                           getComputedStyle(element).visibility === 'visible' &&
                           !element.closest('.visually-hidden'))
      .map((element) => {
        const ink = luminance(channels(getComputedStyle(element).color).rgb);
        const paper = luminance(background(element));
        const ratio = (Math.max(ink, paper) + 0.05) / (Math.min(ink, paper) + 0.05);
        return {what: element.id || element.className || element.tagName.toLowerCase(),
                text: element.textContent.trim().slice(0, 30), ratio};
      });
}

testCase('every control at least 4.5:1 against its background, dark and light', BOTH,
         async () => {
  const short = workFile('short.bin', Buffer.alloc(1000));
  const fan = path.join(FAN_FIXTURES, 'x64sc.vsz');
  for (const scheme of ['dark', 'light']) {
    const {page, close} = await pageInScheme(scheme, {width: 1366, height: 768});
    try {
      const dark = await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches);
      checkEqual(dark, scheme === 'dark', 'the scheme in use');
      const seen = new Set();
      // At first (Copy disabled), after a wrong version (its warning's
      // button), and a grid with a refusal (the summary's and zip's links).
      for (const [switches, files] of [[null, null], ['/v:2', [SAMPLE]],
                                       ['', [SAMPLE, fan, short]]]) {
        if (files) {
          await page.$eval('#switches', (input, value) => {
            input.value = value;
          }, switches);
          await pickFiles(page, files);
        }
        for (const {what, text, ratio} of await page.evaluate(contrasts)) {
          seen.add(what);
          check(ratio >= 4.5, scheme + ': ' + what + ' "' + text + '" is ' + ratio.toFixed(2) +
                ':1');
        }
      }
      for (const control of ['button', 'sample', 'draw', 'copy', 'switches',
                             'scale', 'palette', 'redraw-version', 'copy-card', 'open']) {
        check([...seen].some((what) => what.split(' ').includes(control) || what === control),
              scheme + ': never saw ' + control + ' (saw ' + [...seen].join(', ') + ')');
      }
    } finally {
      await close();
    }
  }
});

testCase('the grid: every count inside its card; a card opens to full size and back', BOTH,
         async () => {
  const fan = path.join(FAN_FIXTURES, 'x64sc.vsz');
  for (const viewport of [{width: 1366, height: 768}, {width: 1000, height: 700}]) {
    const {page, close} = await openPage(viewport);
    try {
      const shown = await pickFiles(page, [SAMPLE, fan, SAMPLE]);
      checkEqual(shown.state, 'drawn', 'state');
      const outside = await page.evaluate(() => Array.from(
          document.querySelectorAll('#gallery .card .counts > *'), (cell) => {
            const card = cell.closest('.card').getBoundingClientRect();
            const box = cell.getBoundingClientRect();
            return {text: cell.textContent, right: box.right, card: card.right,
                    window: document.documentElement.clientWidth};
          }).filter((cell) => cell.right > cell.card + 0.5 || cell.right > cell.window));
      checkEqual(JSON.stringify(outside), '[]', 'counts past their card at ' + viewport.width);
      const counts = await page.$$eval('#gallery .counts dd',
                                       (all) => all.map((d) => d.textContent));
      check(counts.includes('3 (1 left, 1 up, 1 right)'), 'the long count: ' + counts);

      const sizes = () => page.evaluate(() => {
        const card = document.querySelectorAll('#gallery .card')[1];
        return {card: card.getBoundingClientRect().width,
                gallery: document.getElementById('gallery').clientWidth,
                picture: card.querySelector('.picture').getBoundingClientRect().width,
                expanded: card.querySelector('.open').getAttribute('aria-expanded'),
                others: Array.from(document.querySelectorAll('#gallery .card'))
                    .filter((other) => other !== card)
                    .map((other) => other.getBoundingClientRect().width)};
      });
      const before = await sizes();
      await page.click('#gallery .card:nth-child(2) .open');
      const opened = await sizes();
      check(Math.abs(opened.card - opened.gallery) < 1, 'the opened card is not the gallery\'s ' +
            'width: ' + JSON.stringify(opened));
      check(opened.picture > before.picture * 1.5, 'the opened picture is not larger: ' +
            JSON.stringify([before, opened]));
      checkEqual(opened.expanded, 'true', 'aria-expanded once opened');
      checkEqual(JSON.stringify(opened.others), JSON.stringify(before.others),
                 'the other cards');
      await page.click('#gallery .card:nth-child(2) .open');
      const closed = await sizes();
      checkEqual(JSON.stringify(closed), JSON.stringify(before), 'back in the grid');
    } finally {
      await close();
    }
  }
});

testCase('a grid of one picture and a refusal: the picture stays in its card as the window ' +
         'changes', BOTH, async () => {
  const short = workFile('short.bin', Buffer.alloc(1000));
  const {page, close} = await openPage({width: 1366, height: 768});
  try {
    await pickFiles(page, [SAMPLE, short]);
    for (const width of [1366, 1100, 1500]) {
      await page.setViewport({width, height: 768});
      // The gallery's new size reaches the page with the next frames.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
          () => requestAnimationFrame(resolve))));
      const box = await page.evaluate(() => {
        const card = document.querySelector('#gallery .card');
        const picture = card.querySelector('.picture').getBoundingClientRect();
        return {picture: picture.right, card: card.getBoundingClientRect().right};
      });
      check(box.picture <= box.card + 0.5, 'the picture runs past its card at ' + width + ': ' +
            JSON.stringify(box));
    }
  } finally {
    await close();
  }
});

testCase('a phone: the palette select shows its whole name', BOTH, async () => {
  const {page, close} = await openPage({width: 390, height: 844, isMobile: true, hasTouch: true});
  try {
    await pickFiles(page, [SAMPLE]);
    const room = await page.$eval('#palette', (select) => {
      const style = getComputedStyle(select);
      const context = document.createElement('canvas').getContext('2d');
      context.font = style.font;
      return {text: context.measureText(select.selectedOptions[0].textContent).width,
              inside: select.clientWidth - parseFloat(style.paddingLeft) -
                  parseFloat(style.paddingRight),
              right: select.getBoundingClientRect().right};
    });
    // The select's own arrow takes about 16 pixels of its inside.
    check(room.inside >= room.text + 16, 'the palette\'s name is cut: ' + JSON.stringify(room));
    check(room.right <= 390, 'the palette select runs past the window: ' + JSON.stringify(room));
  } finally {
    await close();
  }
});

endOfCases();
