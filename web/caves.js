// The whole game, for a card whose dump holds the game's cave table: the
// "All caves" dialog shows the companion's sheet of every cave of the level
// chosen (quorvex-caves, the same module, named as its first argument, run
// by the worker on the card's dump), each cave opened alone, larger, on a
// click. The sheets are made when asked for and kept with the card.

import {objectUrl} from './cards.js';

const dialog = document.getElementById('all-caves');
const levelSelect = document.getElementById('caves-level');
const sheet = document.getElementById('caves-sheet');
const list = document.getElementById('caves-list');
const one = document.getElementById('one-cave');
const oneImage = one.querySelector('img');
const oneCaption = one.querySelector('figcaption');
const said = document.getElementById('caves-status');

let showing = null;  // {runs, card, caves}: the card the dialog is open for

// "Cave G" is G, "Intermission 2" I2: the names the companion's --cave takes.
const caveArgument = (name) => name.replace(/^Cave /, '').replace(/^Intermission /, 'I');

// A sheet of the card's dump: the level's caves, or one cave of it. Resolves
// to a URL of the PNG, or null when the companion refused.
async function sheetOf(runs, card, level, cave) {
  const key = level + ' ' + (cave || '');
  card.sheets = card.sheets || new Map();
  if (!card.sheets.has(key)) {
    const args = ['--level', String(level)].concat(cave ? ['--cave', caveArgument(cave)] : []);
    card.sheets.set(key, runs.sheet(card.found, args).then(
        (png) => png ? objectUrl(new Blob([png], {type: 'image/png'})) : null));
  }
  return card.sheets.get(key);
}

// Shows the sheet of the level chosen, every cave's button beside it.
async function showLevel() {
  const {runs, card, caves} = showing;
  const level = Number(levelSelect.value);
  one.hidden = true;
  sheet.hidden = false;
  list.hidden = false;
  said.textContent = 'Drawing every cave of level ' + level + '\u2026';
  const url = await sheetOf(runs, card, level, null);
  if (showing === null || showing.card !== card || Number(levelSelect.value) !== level) {
    return;
  }
  sheet.src = url || '';
  sheet.alt = 'Every cave of ' + card.name + ' at level ' + level + ', five across in play ' +
      'order: ' + caves.map((cave) => cave.name).join(', ');
  said.textContent = url ? 'Level ' + level + ': ' + caves.length + ' caves. Pick one to ' +
      'see it larger.' : 'quorvex-caves could not draw the caves.';
  dialog.dataset.shown = 'level ' + level;
}

// One cave alone, larger.
async function showCave(cave) {
  const {runs, card} = showing;
  const level = Number(levelSelect.value);
  said.textContent = 'Drawing ' + cave.name + '\u2026';
  const url = await sheetOf(runs, card, level, cave.name);
  if (showing === null || showing.card !== card) {
    return;
  }
  oneImage.src = url || '';
  oneImage.alt = cave.name + ' of ' + card.name + ' at level ' + level;
  oneCaption.textContent = cave.name + ', level ' + level;
  sheet.hidden = true;
  list.hidden = true;
  one.hidden = false;
  said.textContent = cave.name + ', level ' + level + '.';
  dialog.dataset.shown = cave.name + ' ' + level;
  one.querySelector('button').focus();
}

function open(runs, card, caves) {
  showing = {runs, card, caves};
  dialog.querySelector('h2').textContent = 'All caves of ' + card.name;
  list.replaceChildren(...caves.map((cave) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = cave.name;
    button.addEventListener('click', () => showCave(cave));
    return button;
  }));
  delete dialog.dataset.shown;
  dialog.showModal();
  showLevel();
}

levelSelect.addEventListener('change', () => {
  if (showing) {
    showLevel();
  }
});
one.querySelector('button').addEventListener('click', () => {
  if (showing) {
    showLevel();
  }
});
dialog.addEventListener('close', () => {
  showing = null;
});

// The card's "All caves" button, once the companion wrote the game's JSON:
// json, its bytes. A JSON without caves gives none.
export function showAllCaves(runs, card, json) {
  let caves;
  try {
    caves = JSON.parse(new TextDecoder().decode(json)).caves;
  } catch {
    return;
  }
  if (!Array.isArray(caves) || caves.length === 0) {
    return;
  }
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'all-caves-button';
  button.textContent = 'All caves (' + caves.length + ')';
  button.addEventListener('click', () => open(runs, card, caves));
  card.gameButton = button;
}
