#!/usr/bin/env node
// The limits: large dumps drawn in the worker with the main thread free and
// their memory given back, a file over 2 GiB refused unread, a new pick or
// a cancel ending the draw before it, and 50 files at once.
//
// Run as every page test is (page_harness.mjs tells how).

import fs from 'node:fs';
import path from 'node:path';

import {BOTH, CHROMIUM, MiB, SAMPLE, browser, check, checkBytes, checkEqual, drawDone, endOfCases,
        largeDump, linkBytes, nativeRun, openPage, pickFiles, pictureLinks, renders, shownNow,
        testCase, work} from './page_harness.mjs';
import {treeMemory} from './page_support.mjs';

// count copies of the sample, cave00.bin ...: a draw that takes a while
// (a large dump no longer does, as the worker reads only the blocks the
// program draws from).
function manyFiles(count) {
  const files = [];
  for (let i = 0; i < count; ++i) {
    const file = path.join(work, 'many', 'cave' + String(i).padStart(2, '0') + '.bin');
    fs.mkdirSync(path.dirname(file), {recursive: true});
    fs.copyFileSync(SAMPLE, file);
    files.push(file);
  }
  return files;
}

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

testCase('a 600 MiB dump: drawn holding at most 1.5 times it and 64 MiB more, 250 MiB once ' +
         'its downloads are made', CHROMIUM, async () => {
  const large = largeDump('large600.bin', 600 * MiB);
  const {page, close} = await openPage();
  try {
    const before = treeMemory(browser.process().pid);
    // The browser's memory every 20 ms from the pick to the downloads made.
    let peak = before;
    const sampler = setInterval(() => {
      peak = Math.max(peak, treeMemory(browser.process().pid));
    }, 20);
    let shown;
    try {
      shown = await pickFiles(page, [large]);
    } finally {
      clearInterval(sampler);
    }
    checkEqual(shown.state, 'drawn', 'state (report: ' + shown.cards[0].report + ')');
    checkEqual(shown.cards[0].links.join(' '), pictureLinks('large600'), 'links');
    const highest = (peak - before) / MiB;
    check(highest <= 1.5 * 600 + 64, 'the browser held ' + highest.toFixed(0) +
          ' MiB more than before while it drew');
    // What a run leaves to the collector goes a moment after.
    let grown = 0;
    for (let wait = 0; wait < 10; ++wait) {
      await new Promise((resolve) => setTimeout(resolve, 300));
      grown = (treeMemory(browser.process().pid) - before) / MiB;
      if (grown <= 250) {
        break;
      }
    }
    check(grown <= 250, 'the browser holds ' + grown.toFixed(0) + ' MiB more than before');
  } finally {
    await close();
    fs.rmSync(large);
  }
});

testCase('a new pick cancels the draw before it: only the latest pick is shown', CHROMIUM,
         async () => {
  const files = manyFiles(50);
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
    await input.uploadFile(...files);
    await page.waitForSelector('#cancel:not([hidden])', {timeout: 20000});
    // From here on, the card titles the page shows at every change are noted.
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
    const after = titles.slice(titles.indexOf('sample.bin'));
    check(titles.includes('sample.bin') && !after.some((title) => title.startsWith('cave')),
          'a file of the cancelled draw was shown after the new pick: ' + after.join(', '));
    checkEqual(await renders(page), count + 1, 'draws finished');
    checkEqual((await shownNow(page)).cards.map((card) => card.title).join(), 'sample.bin',
               'cards after a while');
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

testCase('Esc and Cancel end a running draw; the page is ready for the next pick', CHROMIUM,
         async () => {
  const files = manyFiles(50);
  const {page, close} = await openPage();
  try {
    for (const how of ['Escape', '#cancel']) {
      const count = await renders(page);
      await (await page.$('#dump')).uploadFile(...files);
      await page.waitForSelector('#cancel:not([hidden])', {timeout: 20000});
      if (how === 'Escape') {
        await page.keyboard.press('Escape');
      } else {
        await page.click(how);
      }
      const shown = await drawDone(page, count, 5000);
      checkEqual(shown.state, 'cancelled', how + ': state');
      check(/^Cancelled/.test(shown.status), how + ': the live line: ' + shown.status);
      check(shown.cards.length < files.length, how + ': all ' + files.length + ' drawn');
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
  const files = manyFiles(50);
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

endOfCases();
