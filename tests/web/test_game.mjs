#!/usr/bin/env node
// The whole game, for a dump that holds the game's cave table: its game
// file and JSON beside the cave's downloads, byte for byte the companion's
// (quorvex-caves, the node build named by --caves), the "All caves" dialog
// with its sheets, and the live cave's name beside its counts; a dump without
// the table shows none of it.
//
// Run as every page test is (page_harness.mjs tells how), with --caves.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {BOTH, check, checkBytes, checkEqual, earlierSample, endOfCases, holdsCaveTable,
        linkBytes, openPage, options, pickFiles, pictureLinks, root, work, workFile, testCase}
    from './page_harness.mjs';

// What a program wrote to `output` for `bytes` and `args`: the companion
// (under this node) or the native quorvex. The input is named live.bin, as
// the page's (the game file is named after it).
let runs = 0;
function written(program, bytes, args, output) {
  const folder = path.join(work, 'game' + ++runs);
  fs.mkdirSync(folder);
  const input = path.join(folder, 'live.bin');
  fs.writeFileSync(input, bytes);
  const target = path.join(folder, output);
  const command = program === 'companion' ?
      [process.execPath, ['--no-experimental-fetch', options.caves, ...args, input, target]] :
      [options.native, [...args, input, target]];
  const run = spawnSync(command[0], command[1], {encoding: 'latin1'});
  check(run.status === 0, program + ' ' + args.join(' ') + ' ' + output + ': status ' +
        run.status + '\n' + run.stdout + run.stderr);
  const made = fs.readFileSync(target);
  fs.rmSync(folder, {recursive: true, force: true});
  return made;
}

// The bytes of an image of the page, as the page itself fetches them.
async function imageBytes(page, selector) {
  const text = await page.evaluate(async (s) => {
    const response = await fetch(document.querySelector(s).src);
    return window.quorvexTestBase64(new Uint8Array(await response.arrayBuffer()));
  }, selector);
  return Buffer.from(text, 'base64');
}

const shownAs = (page, what) => page.waitForFunction(
    (w) => document.getElementById('all-caves').dataset.shown === w, {timeout: 20000}, what);

testCase('the game\'s cave table: the whole game\'s downloads, All caves and their sheets, the ' +
         'live cave named; none of it without the table', BOTH, async () => {
  check(options.caves, '--caves names no companion');
  const table = zlib.gunzipSync(fs.readFileSync(path.join(root, 'tests', 'fixtures', 'caves',
                                                          'bd1-caves.bin.gz')));
  // The live cave: the first cave's start map at level 1 in the lattice
  // ($0850), as the game lays it out when the cave begins.
  const caves = JSON.parse(written('companion', table, [], 'caves.json')).caves;
  const live = Buffer.from(table);
  caves[0].levels[0].codes.forEach((row, r) => live.set(row, 0x850 + 40 * r));
  const file = workFile('live.bin', live);
  const definition = JSON.parse(written('native', live, [], 'cave.json')).definition;
  check(definition && definition.name === caves[0].name, 'the native program does not name ' +
        'the live cave: ' + JSON.stringify(definition));

  const {page, close} = await openPage({width: 1366, height: 768});
  try {
    const shown = await pickFiles(page, [file]);
    checkEqual(shown.cards[0].links.join(' '),
               pictureLinks('live', file), 'download links');
    check(shown.cards[0].links.includes('live-game.bd'), 'the table\'s dump without the ' +
          'companion\'s links');
    checkBytes(await linkBytes(page, 'a[download="live-game.bd"]'),
               written('companion', live, [], 'game.bd'), 'the game file');
    checkBytes(await linkBytes(page, 'a[download="live-caves.json"]'),
               written('companion', live, [], 'caves.json'), 'the caves\' JSON');
    const named = await page.evaluate(() => {
      const term = Array.from(document.querySelectorAll('#gallery .counts dt'))
                       .find((dt) => dt.textContent === 'cave');
      return term ? term.nextElementSibling.textContent : null;
    });
    checkEqual(named, definition.name + ', level ' + definition.level + ' (' +
                          definition.tilesAsAtStart + ' of 880 tiles as at its start)',
               'the live cave\'s name beside its counts');

    // The sheet of level 1, then of level 3, then cave B of it alone.
    await page.click('#gallery .all-caves-button');
    await shownAs(page, 'level 1');
    checkBytes(await imageBytes(page, '#caves-sheet'),
               written('companion', live, ['--level', '1'], 'sheet.png'), 'level 1\'s sheet');
    await page.select('#caves-level', '3');
    await shownAs(page, 'level 3');
    checkBytes(await imageBytes(page, '#caves-sheet'),
               written('companion', live, ['--level', '3'], 'sheet.png'), 'level 3\'s sheet');
    const buttons = await page.$$eval('#caves-list button', (all) => all.map((b) => b.textContent));
    checkEqual(buttons.join(', '), caves.map((cave) => cave.name).join(', '),
               'a button for each cave, in play order');
    await page.evaluate(() => Array.from(document.querySelectorAll('#caves-list button'))
        .find((button) => button.textContent === 'Cave B').click());
    await shownAs(page, 'Cave B 3');
    checkBytes(await imageBytes(page, '#one-cave img'),
               written('companion', live, ['--level', '3', '--cave', 'B'], 'sheet.png'),
               'cave B alone');
    checkEqual(await page.$eval('#caves-sheet', (sheet) => sheet.hidden), true,
               'the level\'s sheet beside cave B');
    await page.click('#one-cave button');
    await shownAs(page, 'level 3');
    await page.click('#all-caves button[value="close"]');
    checkEqual(await page.$eval('#all-caves', (dialog) => dialog.open), false,
               'the dialog after Close');

    // The earlier sample holds no table: the cave's downloads alone, and no
    // word of the companion's refusal.
    const earlier = earlierSample();
    check(!holdsCaveTable(earlier), 'the earlier sample holds a cave table');
    const sample = await pickFiles(page, [earlier]);
    checkEqual(sample.cards[0].links.join(' '), pictureLinks('earlier-sample', earlier),
               'the earlier sample\'s links');
    checkEqual(await page.$$eval('#gallery .all-caves-button', (all) => all.length), 0,
               'an All caves button without the table');
    checkEqual(await page.$eval('#gallery .data-note', (note) => note.hidden), true,
               'a note of the companion\'s refusal');
  } finally {
    await close();
  }
});

endOfCases();
