// The cards of the latest draw: one a file, with its picture, quorvex's
// report word for word, a plain sentence for a refusal, and the buttons that
// copy or share its PNG. Several cards are a grid; the selected one is the
// one that Copy copies, and any one of them opens to the gallery's full
// width. How the picture is shown is view.js's.

import {announce, elements} from './elements.js';
import {rgbaOf} from './picture.js';
import {shownColours} from './settings.js';
import {place, showCells, watchRoom, zoomAndPan} from './view.js';

const {gallery, zipLine, summary, versionFix, copyButton, cardTemplate} = elements;

// The latest draw's: {element, name, stem, picture, bmp, png, found}, the
// picture as the worker gave it: {width, height, codes, palette}, one
// colour code a pixel and the bitmap's 16 colours.
export let cards = [];
let selected = null;  // the card whose picture #copy copies
let objectUrls = [];

// A URL for the blob that lives until the gallery is cleared.
export function objectUrl(blob) {
  const url = URL.createObjectURL(blob);
  objectUrls.push(url);
  return url;
}

// A download: the kind of file as its text, its name when pointed at (the
// side column beside a picture has room for the kinds alone).
export function downloadLink(url, name, text) {
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.title = name;
  link.textContent = text;
  return link;
}

export function clearGallery() {
  gallery.replaceChildren();
  gallery.classList.remove('grid');
  zipLine.replaceChildren();
  zipLine.hidden = true;
  summary.replaceChildren();
  summary.hidden = true;
  versionFix.hidden = true;
  for (const url of objectUrls) {
    URL.revokeObjectURL(url);
  }
  objectUrls = [];
  cards = [];
  selected = null;
  copyButton.disabled = true;
}

export function newCard(name, command) {
  const element = cardTemplate.content.firstElementChild.cloneNode(true);
  element.querySelector('.title').textContent = name;
  element.querySelector('.command').textContent = command;
  element.id = 'card-' + (cards.length + 1);
  gallery.append(element);
  const card = {element, name, stem: null, picture: null, bmp: null, png: null, found: null};
  element.addEventListener('focusin', () => select(card));
  element.addEventListener('pointerdown', () => select(card));
  element.querySelector('.open').addEventListener('click', () => open(card, !card.opened));
  zoomAndPan(card);
  showCells(card);
  cards.push(card);
  gallery.classList.toggle('grid', cards.length > 1);
  // The first card was shown alone: now it is the grid's.
  if (cards.length === 2 && cards[0].picture) {
    place(cards[0], false);
  }
  return card;
}

// A card of the grid opened to the gallery's width (or closed again), its
// picture at fit or at the chosen scale.
function open(card, opened) {
  card.opened = opened;
  card.zoom = 1;
  card.element.classList.toggle('opened', opened);
  card.element.classList.remove('zoomed-in');
  const button = card.element.querySelector('.open');
  button.textContent = opened ? 'Back to the grid' : 'Open';
  button.setAttribute('aria-expanded', String(opened));
  if (card.picture) {
    place(card);
  }
  card.element.scrollIntoView({block: 'nearest'});
}

watchRoom(() => cards.filter((card) => card.picture));

export function select(card) {
  if (!card.picture) {
    return;
  }
  selected = card;
  for (const other of cards) {
    other.element.classList.toggle('selected', other === card && cards.length > 1);
  }
}

// title: what went wrong, after the file's name ("Could not draw this
// file", or what else is at fault).
export function showRefusal(card, lines, words, title = 'Could not draw this file') {
  card.element.classList.add('refused');
  card.element.querySelector('.view').hidden = true;
  card.element.querySelector('.open').hidden = true;
  card.element.querySelector('.title').textContent = card.name + ' \u2014 ' + title;
  card.element.querySelector('.report').textContent = lines.map((l) => l + '\n').join('');
  card.element.querySelector('.plain').textContent = words;
}

// Paints the card's canvas in the chosen palette; rgba: its pixels in that
// palette, when the worker made them already.
export function paint(card, rgba) {
  const canvas = card.element.querySelector('.picture');
  const {width, height} = card.picture;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const {codes, palette} = card.picture;
  const pixels = rgba || rgbaOf(codes, shownColours(palette));
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  place(card, cards.length === 1);
  canvas.hidden = false;
}

// A card's PNG to the clipboard.
function copyPicture(card) {
  if (!card || !card.png) {
    return;
  }
  const blob = new Blob([card.png], {type: 'image/png'});
  navigator.clipboard.write([new ClipboardItem({'image/png': blob})]).then(
      () => announce('Copied the picture of ' + card.name + '.'),
      (failure) => announce('The browser did not let the page copy: ' + failure.message));
}

// The selected card's PNG to the clipboard (the Copy button above).
export const copySelected = () => copyPicture(selected);

function button(text, onClick, className) {
  const made = document.createElement('button');
  made.type = 'button';
  made.className = className;
  made.textContent = text;
  made.addEventListener('click', onClick);
  return made;
}

// The card's own copy button, and share where the browser shares files.
export function cardButtons(card, pngName) {
  const buttons = [button('Copy', () => copyPicture(card), 'copy-card')];
  const file = new File([card.png], pngName, {type: 'image/png'});
  if (typeof navigator.canShare === 'function' && navigator.canShare({files: [file]})) {
    buttons.push(button('Share', () => {
      navigator.share({files: [file], title: card.name}).catch((failure) => {
        if (failure.name !== 'AbortError') {
          announce('The browser did not share the picture: ' + failure.message);
        }
      });
    }, 'share-card'));
  }
  return buttons;
}
