// The downloads of a draw: each drawn card's BMP and PNG (at the chosen
// scale and palette), the cave's data that quorvex makes of the file (text
// map, JSON, BDCFF cave) and, where the dump holds the game's cave table,
// the whole game's that the companion makes (a game file, every cave's
// JSON, the All caves dialog), and for several files one zip of them all. The
// worker, which keeps every card it drew, makes the PNG, the data and the
// zip when asked by card; a newer look (another scale or palette) or draw
// makes the downloads still being made give way.

import {elements} from './elements.js';
import {cards, cardButtons, downloadLink, objectUrl} from './cards.js';
import {showAllCaves} from './caves.js';
import {showCounts} from './counts.js';
import {plainWords} from './refusals.js';
import {GAME_NAMES} from './runs.js';
import {chosenColours, pngScale} from './settings.js';

const {zipLine} = elements;

// The cave's data, each made by quorvex from the output's name (output,
// one of DATA_NAMES), downloaded as the file's stem and its suffix; then
// the whole game's, made by the companion (GAME_NAMES).
const DATA_FORMATS = [
  {output: 'cave.txt', suffix: '.txt', type: 'text/plain', text: 'Text map'},
  {output: 'cave.json', suffix: '.json', type: 'application/json', text: 'JSON'},
  {output: 'cave.bd', suffix: '.bd', type: 'text/plain', text: 'BDCFF cave'},
  {output: 'game.bd', type: 'text/plain', text: 'Whole game (BDCFF)', companion: true},
  {output: 'caves.json', type: 'application/json', text: 'Every cave (JSON)', companion: true},
];
const isBitmap = (bytes) => bytes[0] === 0x42 && bytes[1] === 0x4d;

let looks = 0;        // one per change of scale or palette
let making = null;    // the downloads being made: {cancelled}

// The downloads being made give way to a newer draw.
export function stopMaking() {
  if (making) {
    making.cancelled = true;
  }
}

// The worker that made them is gone (a cancel): nothing is left to stop.
export function forgetMaking() {
  making = null;
}

// The cave's data of a drawn card, which the worker made with each output's
// name. A program that makes a bitmap whatever the name makes no data. A
// dump without the game's cave table has none of the companion's outputs:
// that is no refusal, most dumps of a cave hold no table.
async function makeData(runs, card, current) {
  const outputs = await runs.caveData(card.found);
  if (!current()) {
    return [];
  }
  const links = [];
  const refusals = new Set();
  DATA_FORMATS.filter((format) => outputs[format.output]).forEach((format) => {
    const {status, lines, written} = outputs[format.output];
    if (status !== 0) {
      if (!format.companion) {
        refusals.add(plainWords({lines, args: card.found.args, size: card.found.size}));
      }
      return;
    }
    if (!written || isBitmap(written)) {
      return;
    }
    const name = card.stem + (format.companion ? GAME_NAMES[format.output] : format.suffix);
    links.push(downloadLink(objectUrl(new Blob([written], {type: format.type})), name,
                            format.text));
    if (format.output === 'cave.json') {
      showCounts(card, written);
    }
    if (format.output === 'caves.json') {
      showAllCaves(runs, card, written);
    }
  });
  const note = card.element.querySelector('.data-note');
  note.textContent = [...refusals].join(' ');
  note.hidden = refusals.size === 0;
  return links;
}

// The PNG of every drawn card at the chosen scale and palette, the cave's
// data, and the zip when there are several files. Resolves when the links
// are in place: true, or false when a newer look or draw took over.
export async function makeDownloads(runs) {
  stopMaking();
  const made = {cancelled: false};
  making = made;
  const look = ++looks;
  const current = () => !made.cancelled && look === looks;
  // A cancel ended the worker that kept the cards drawn before it: they
  // keep their pictures, without downloads.
  const drawn = cards.filter((card) => card.picture && runs.keeps(card.found));
  for (const card of drawn) {
    const png = await runs.png(card.found, chosenColours(), pngScale());
    if (!current()) {
      return false;
    }
    card.png = png;
    const bmpName = card.stem + '.bmp';
    const pngName = card.stem + '.png';
    const links = card.element.querySelector('.downloads');
    const pictures = [
      downloadLink(objectUrl(new Blob([card.bmp], {type: 'image/bmp'})), bmpName, 'BMP'),
      downloadLink(objectUrl(new Blob([card.png], {type: 'image/png'})), pngName, 'PNG'),
    ];
    if (!card.dataLinks) {
      card.dataLinks = await makeData(runs, card, current);
      if (!current()) {
        return false;
      }
    }
    links.replaceChildren(...pictures, ...(card.dataLinks || []),
                          ...(card.gameButton ? [card.gameButton] : []),
                          ...cardButtons(card, pngName));
  }
  if (cards.length > 1 && drawn.length > 0) {
    const zip = await runs.zip(drawn.map((card) => [card.found, card.stem]));
    if (!current()) {
      return false;
    }
    zipLine.replaceChildren(downloadLink(objectUrl(new Blob([zip],
                                                             {type: 'application/zip'})),
                                         'caves.zip',
                                         'Download every picture as one zip (caves.zip)'));
    zipLine.hidden = false;
  }
  return true;
}
