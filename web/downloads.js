// The downloads of a draw: each drawn card's BMP and PNG (at the chosen
// scale and palette), the cave's data that quorvex makes of the file (text
// map, JSON, BDCFF cave), and for several files one zip of them all. The
// worker makes the PNG, the data and the zip; a newer look (another scale
// or palette) or draw makes the downloads still being made give way.

import {elements} from './elements.js';
import {cards, cardButtons, codesOf, downloadLink, objectUrl} from './cards.js';
import {showCounts} from './counts.js';
import {plainWords} from './refusals.js';
import {pngScale, shownColours} from './settings.js';

const {zipLine} = elements;

// The cave's data, each made by quorvex from the output's name.
const DATA_FORMATS = [
  {extension: 'txt', type: 'text/plain', text: 'Text map'},
  {extension: 'json', type: 'application/json', text: 'JSON'},
  {extension: 'bd', type: 'text/plain', text: 'BDCFF cave'},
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

// The cave's data of a drawn card: quorvex run again with each output's
// name. A program that makes a bitmap whatever the name makes no data.
async function makeData(runs, card, current) {
  const names = DATA_FORMATS.map((format) => 'cave.' + format.extension);
  const outputs = await runs.caveData(card.found, names);
  if (!current()) {
    return [];
  }
  const links = [];
  const refusals = new Set();
  DATA_FORMATS.forEach((format, i) => {
    const {status, lines, written} = outputs[names[i]];
    if (status !== 0) {
      refusals.add(plainWords({lines, args: card.found.args, size: card.found.size}));
      return;
    }
    if (!written || (written[0] === 0x42 && written[1] === 0x4d)) {
      return;
    }
    card.data[format.extension] = written;
    const name = card.stem + '.' + format.extension;
    links.push(downloadLink(objectUrl(new Blob([written], {type: format.type})), name,
                            format.text));
    if (format.extension === 'json') {
      showCounts(card, written);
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
  const drawn = cards.filter((card) => card.picture);
  for (const card of drawn) {
    const {width, height, codes, palette} = codesOf(card);
    const answer = await runs.ask({
      type: 'png',
      picture: {width, height, codes},
      palette: shownColours(palette),
      scale: pngScale(),
    });
    if (!current()) {
      return false;
    }
    card.png = answer.png;
    const bmpName = card.stem + '.bmp';
    const pngName = card.stem + '.png';
    const links = card.element.querySelector('.downloads');
    const pictures = [
      downloadLink(objectUrl(new Blob([card.bmp], {type: 'image/bmp'})), bmpName, 'BMP'),
      downloadLink(objectUrl(new Blob([card.png], {type: 'image/png'})), pngName, 'PNG'),
    ];
    if (!card.dataLinks) {
      card.data = {};
      card.dataLinks = await makeData(runs, card, current);
      if (!current()) {
        return false;
      }
    }
    links.replaceChildren(...pictures, ...(card.dataLinks || []),
                          ...cardButtons(card, pngName));
  }
  if (cards.length > 1 && drawn.length > 0) {
    const entries = [];
    for (const card of drawn) {
      entries.push([card.stem + '.bmp', card.bmp], [card.stem + '.png', card.png]);
      for (const [extension, bytes] of Object.entries(card.data || {})) {
        entries.push([card.stem + '.' + extension, bytes]);
      }
    }
    const answer = await runs.ask({type: 'zip', entries});
    if (!current()) {
      return false;
    }
    zipLine.replaceChildren(downloadLink(objectUrl(new Blob([answer.zip],
                                                             {type: 'application/zip'})),
                                         'caves.zip',
                                         'Download every picture as one zip'));
    zipLine.hidden = false;
  }
  return true;
}
