// The downloads of a draw: each drawn card's BMP and PNG (at the chosen
// scale and palette), the cave's data that quorvex makes of the file (text
// map, JSON, BDCFF cave), and for several files one zip of them all. The
// worker, which keeps every card it drew, makes the PNG, the data and the
// zip when asked by card; a newer look (another scale or palette) or draw
// makes the downloads still being made give way.

import {elements} from './elements.js';
import {cards, cardButtons, downloadLink, objectUrl} from './cards.js';
import {companionArgs, showAllCaves} from './caves.js';
import {showCounts} from './counts.js';
import {plainWords} from './refusals.js';
import {chosenColours, pngScale} from './settings.js';

const {zipLine} = elements;

// The cave's data, each made by quorvex from the output's name (output),
// downloaded as the file's stem and its suffix; the whole game's by the
// companion, quorvex-caves, where the dump holds the game's cave table.
const DATA_FORMATS = [
  {output: 'cave.txt', suffix: '.txt', type: 'text/plain', text: 'Text map'},
  {output: 'cave.json', suffix: '.json', type: 'application/json', text: 'JSON'},
  {output: 'cave.bd', suffix: '.bd', type: 'text/plain', text: 'BDCFF cave'},
  {output: 'game.bd', suffix: '-game.bd', type: 'text/plain', text: 'Whole game (BDCFF)',
   companion: true},
  {output: 'caves.json', suffix: '-caves.json', type: 'application/json',
   text: 'Every cave (JSON)', companion: true},
];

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

// Whether quorvex's text map of the cave found the game's cave table: its
// "Cave:" line says "not named (No cave table ...)" where it did not.
function holdsCaveTable(text) {
  return Boolean(text && text.status === 0 && text.written &&
                 !/^Cave: not named \(No cave table/m.test(new TextDecoder().decode(text.written)));
}

// The cave's data of a drawn card, which the worker makes with each
// output's name from the file it drew, and notes in card.dataOutputs
// ([output, suffix], for the zip). A program that makes a bitmap whatever
// the name makes no data. A
// dump without the game's cave table gets none of the companion's: that is
// no refusal, most dumps of a cave have none.
async function makeData(runs, card, current) {
  const own = DATA_FORMATS.filter((format) => !format.companion);
  let outputs = await runs.caveData(card.found, own.map((format) => format.output));
  if (!current()) {
    return [];
  }
  // The companion runs only where the text map found the game's cave
  // table: each of its runs is one more run over the file, which a dump
  // without the table should not pay for nothing.
  if (holdsCaveTable(outputs['cave.txt'])) {
    const game = DATA_FORMATS.filter((format) => format.companion);
    const argsFor = {};
    for (const format of game) {
      argsFor[format.output] = companionArgs(card);
    }
    const more = await runs.caveData(card.found, game.map((format) => format.output), argsFor);
    if (!current()) {
      return [];
    }
    outputs = {...outputs, ...more};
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
    if (!written || (written[0] === 0x42 && written[1] === 0x4d)) {
      return;
    }
    card.dataOutputs.push([format.output, format.suffix]);
    const name = card.stem + format.suffix;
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
      card.dataOutputs = [];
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
    const zip = await runs.zip(drawn.map((card) => [card.found, card.stem,
                                                    card.dataOutputs || []]));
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
