// The cards of the latest draw: one a file, with its picture, quorvex's
// report word for word, a plain sentence for a refusal, and the buttons that
// copy or share its PNG. Several cards are a grid; the selected one is the
// one that Copy copies. The picture is shown at the chosen scale, or at fit
// the largest whole scale that fits the gallery.

import {announce, elements} from './elements.js';
import {readBitmap, rgbaOf} from './picture.js';
import {chosenPaletteName, fitting, shownColours} from './settings.js';

const {gallery, zipLine, summary, versionFix, copyButton, cardTemplate, scaleSelect} = elements;

// The latest draw's: {element, name, stem, picture, bmp, png, found}
export let cards = [];
let selected = null;  // the card whose picture #copy copies
let objectUrls = [];

// A URL for the blob that lives until the gallery is cleared.
export function objectUrl(blob) {
  const url = URL.createObjectURL(blob);
  objectUrls.push(url);
  return url;
}

export function downloadLink(url, name, text) {
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = text + ' (' + name + ')';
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
  cards.push(card);
  gallery.classList.toggle('grid', cards.length > 1);
  return card;
}

export function select(card) {
  if (!card.picture) {
    return;
  }
  selected = card;
  for (const other of cards) {
    other.element.classList.toggle('selected', other === card && cards.length > 1);
  }
}

export function showRefusal(card, lines, words) {
  card.element.classList.add('refused');
  card.element.querySelector('.view').hidden = true;
  card.element.querySelector('.title').textContent = card.name + ' \u2014 Could not draw ' +
      'this file';
  card.element.querySelector('.report').textContent = lines.map((l) => l + '\n').join('');
  card.element.querySelector('.plain').textContent = words;
}

// The card's picture as colour codes, read from its bitmap when first
// asked for (the first paint comes from the worker's pixels).
export function codesOf(card) {
  if (!card.picture.codes) {
    card.picture = readBitmap(card.bmp);
  }
  return card.picture;
}

// The gallery's width, as the last layout had it: asking the page for it
// while a card is being built would make the browser lay out the page
// there and then, before the picture can be shown.
let galleryWidth = gallery.clientWidth;
new ResizeObserver((entries) => {
  const width = entries[entries.length - 1].contentRect.width;
  if (width === galleryWidth) {
    return;
  }
  galleryWidth = width;
  for (const card of cards) {
    if (card.picture) {
      place(card);
    }
  }
}).observe(gallery);

// The width a picture is shown at: at fit, the largest whole scale that
// fits the gallery's width, or that width when even 1 x does not; in a
// grid, the width of its cell.
function shownWidth(card, width) {
  if (cards.length > 1) {
    return null;
  }
  if (!fitting()) {
    return width * Number(scaleSelect.value);
  }
  const room = galleryWidth;
  const whole = Math.floor(room / width);
  return whole >= 1 ? width * whole : room;
}

function place(card) {
  const canvas = card.element.querySelector('.picture');
  const width = shownWidth(card, card.picture.width);
  canvas.style.width = width === null ? '' : width + 'px';
  canvas.classList.toggle('zoomed', width !== null && width > galleryWidth);
  const scale = width === null ? 'the grid\u2019s' : (width / card.picture.width)
      .toFixed(2).replace(/\.?0+$/, '');
  canvas.setAttribute('aria-label', 'The BoulderDash cave in ' + card.name + ', drawn by ' +
                      'quorvex: ' + card.picture.width + ' by ' + card.picture.height +
                      ' pixels, shown at ' + scale + ' times, in the ' + chosenPaletteName() +
                      ' palette');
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
  let pixels = rgba;
  if (!pixels) {
    const {codes, palette} = codesOf(card);
    pixels = rgbaOf(codes, shownColours(palette));
  }
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  place(card);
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
