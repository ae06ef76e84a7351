// How a card's picture is shown: its size on the screen, its zoom and pan,
// and what the cell under the pointer (or a tap) is. None of it touches the
// downloads: the Scale select alone sets the PNG's scale.
//
// At fit the picture is as large as the room allows: on a wide window the
// card's room beside its facts, the page being one screen; on a narrow one
// the card's width, within the window's height. Any scale is shown with the
// pixels kept sharp (nearest neighbour, whole device pixels). At 1 x to 4 x
// it is that whole scale, its frame scrolling where it is larger. Zoom
// (the wheel, or Ctrl and the wheel where the page scrolls, a pinch, + and
// -, 0 to undo) multiplies either; the frame then pans (a drag, the arrows,
// its scroll bars).

import {elements} from './elements.js';
import {chosenPaletteName, fitting} from './settings.js';

const {gallery, scaleSelect} = elements;

// The window that lays one file out beside its facts: the same query as the
// style sheet's.
const wide = window.matchMedia('(min-width: 56rem) and (min-height: 30rem)');
// The facts' narrowest column and the gap before it (the style sheet's
// 22rem and 1.25rem), in rem.
const FACTS_REM = 22 + 1.25;
const ZOOMS = {least: 1, most: 16, step: 1.25};
// A tile of the lattice: 2 x 2 character cells of 8 x 8 pixels.
const TILE = 16;

// The element of each letter of the cave's text map (its JSON's "map").
const ELEMENTS = new Map([
  [' ', 'space'], ['.', 'dirt'], ['w', 'brick wall'], ['M', 'magic wall'],
  ['X', 'out-box, closed'], ['%', 'out-box, open'], ['E', 'steel wall that explodes'],
  ['W', 'steel wall'], ['Q', 'firefly facing left'], ['o', 'firefly facing up'],
  ['O', 'firefly facing right'], ['q', 'firefly facing down'], ['r', 'boulder'],
  ['R', 'boulder, falling'], ['d', 'diamond'], ['D', 'diamond, falling'],
  ['*', 'explosion to space'], ['+', 'explosion to a diamond'], ['P', 'in-box'],
  ['&', 'Rockford appearing'], ['x', 'growing wall'], ['c', 'butterfly facing down'],
  ['C', 'butterfly facing left'], ['b', 'butterfly facing up'], ['B', 'butterfly facing right'],
  ['@', 'Rockford'], ['a', 'amoeba'], ['?', 'a code the game does not use'],
]);

// The gallery's size, as the last layout had it: asking the page for it
// while a card is being built would make the browser lay out the page
// there and then, before the picture can be shown.
let room = {width: gallery.clientWidth, height: gallery.clientHeight};
let shown = () => [];
// shownCards: the cards whose pictures are placed again when the room changes.
export function watchRoom(shownCards) {
  shown = shownCards;
  new ResizeObserver((entries) => {
    const box = entries[entries.length - 1].contentRect;
    if (box.width === room.width && box.height === room.height) {
      return;
    }
    room = {width: box.width, height: box.height};
    rem = askRem();
    for (const card of shown()) {
      place(card);
    }
  }).observe(gallery);
  wide.addEventListener('change', () => shown().forEach(place));
}

// The root's font size in pixels, asked for when the room changes, not
// while a card is being built (it would make the browser work out the
// page's style there and then).
const askRem = () => parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
let rem = askRem();
const remPixels = () => rem;

// The scale of the picture before any zoom: the chosen whole scale, or at
// fit the largest that the room holds; null in a grid, whose cells size it.
function baseScale(card, alone) {
  const {width, height} = card.picture;
  if (!alone && !card.opened) {
    return null;
  }
  if (!fitting()) {
    return Number(scaleSelect.value);
  }
  let roomWidth = room.width;
  // The card's top line and padding take a little of the gallery's height.
  let roomHeight = window.innerHeight - 16;
  if (alone && wide.matches) {
    roomWidth -= FACTS_REM * remPixels();
    roomHeight = room.height - 0.5 * remPixels() - 1;
  }
  return Math.max(0.1, Math.min(roomWidth / width, roomHeight / height));
}

// Sizes the card's canvas and says in its text at what scale it is shown.
// alone: the card is the gallery's only one (else a grid's, refusals too).
export function place(card, alone = !gallery.classList.contains('grid')) {
  const canvas = card.element.querySelector('.picture');
  const {width, height} = card.picture;
  const base = baseScale(card, alone);
  const zoom = card.zoom || 1;
  let scale = null;
  if (base === null && zoom === 1) {
    canvas.style.width = '';
    canvas.style.height = '';
  } else {
    // Whole device pixels, so that the browser's nearest neighbour keeps
    // every pixel's edges sharp.
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = base === null ? canvas.clientWidth : width * base * zoom;
    scale = Math.floor(cssWidth * ratio) / ratio / width;
    canvas.style.width = width * scale + 'px';
    canvas.style.height = height * scale + 'px';
  }
  canvas.classList.toggle('zoomed', scale !== null);
  const said = scale === null ? 'the grid\u2019s' : scale.toFixed(2).replace(/\.?0+$/, '');
  canvas.setAttribute('aria-label', 'The BoulderDash cave in ' + card.name + ', drawn by ' +
                      'quorvex: ' + width + ' by ' + height + ' pixels, shown at ' + said +
                      ' times, in the ' + chosenPaletteName() + ' palette');
}

// ---- Zoom and pan ---------------------------------------------------------------

// Zooms the card's view by `factor` about the point (x, y) of its frame,
// which stays where it is.
function zoomBy(card, factor, x, y) {
  const view = card.element.querySelector('.view');
  const before = card.zoom || 1;
  const after = Math.min(ZOOMS.most, Math.max(ZOOMS.least, before * factor));
  if (after === before) {
    return;
  }
  const canvas = card.element.querySelector('.picture');
  const oldWidth = canvas.getBoundingClientRect().width;
  const atX = view.scrollLeft + x;
  const atY = view.scrollTop + y;
  card.zoom = after;
  place(card);
  const grown = canvas.getBoundingClientRect().width / oldWidth;
  view.scrollLeft = atX * grown - x;
  view.scrollTop = atY * grown - y;
  card.element.classList.toggle('zoomed-in', after > 1);
}

// Where a pointer event falls in the card's frame.
function inFrame(view, event) {
  const box = view.getBoundingClientRect();
  return [event.clientX - box.left, event.clientY - box.top];
}

// The wheel, a pinch, a drag and the keys on a card's frame.
export function zoomAndPan(card) {
  const view = card.element.querySelector('.view');
  view.addEventListener('wheel', (event) => {
    // In a grid the wheel scrolls the page, until the card is opened. Where
    // the page scrolls (a narrow window, an opened card) the wheel scrolls
    // it, and zooms with Ctrl (as a touchpad's pinch comes); on the one
    // screen of a wide window it zooms.
    const grid = gallery.classList.contains('grid');
    if ((grid && !card.opened) || (!event.ctrlKey && (grid || !wide.matches))) {
      return;
    }
    event.preventDefault();
    const [x, y] = inFrame(view, event);
    // A notch of a mouse's wheel (100 pixels, or 3 lines) is one step; a
    // touchpad's many small deltas make as much in all.
    const pixels = event.deltaY * (event.deltaMode === 1 ? 33 : event.deltaMode === 2 ? 800 : 1);
    zoomBy(card, Math.exp(-pixels * Math.log(ZOOMS.step) / 100), x, y);
  }, {passive: false});

  // Two fingers pinch; one finger or the mouse drags the zoomed picture.
  const pointers = new Map();
  let pinch = null;
  let drag = null;
  view.addEventListener('pointerdown', (event) => {
    pointers.set(event.pointerId, [event.clientX, event.clientY]);
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = Math.hypot(a[0] - b[0], a[1] - b[1]);
      drag = null;
    } else if ((card.zoom || 1) > 1 || view.scrollWidth > view.clientWidth) {
      drag = {x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop};
    }
  });
  view.addEventListener('pointermove', (event) => {
    if (!pointers.has(event.pointerId)) {
      return;
    }
    pointers.set(event.pointerId, [event.clientX, event.clientY]);
    if (pinch && pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const distance = Math.hypot(a[0] - b[0], a[1] - b[1]);
      const box = view.getBoundingClientRect();
      zoomBy(card, distance / pinch, (a[0] + b[0]) / 2 - box.left, (a[1] + b[1]) / 2 - box.top);
      pinch = distance;
    } else if (drag && event.pointerType === 'mouse') {
      view.scrollLeft = drag.left - (event.clientX - drag.x);
      view.scrollTop = drag.top - (event.clientY - drag.y);
    }
  });
  const lift = (event) => {
    pointers.delete(event.pointerId);
    if (pointers.size < 2) {
      pinch = null;
    }
    drag = null;
  };
  view.addEventListener('pointerup', lift);
  view.addEventListener('pointercancel', lift);

  // + and - zoom about the middle, 0 shows the picture as the Scale select
  // says; the arrows pan the frame, as a scrolled box's do.
  view.addEventListener('keydown', (event) => {
    // A grid's card zooms once it is opened, as for the wheel.
    if (event.ctrlKey || event.metaKey || event.altKey ||
        (gallery.classList.contains('grid') && !card.opened)) {
      return;
    }
    const middle = [view.clientWidth / 2, view.clientHeight / 2];
    if (event.key === '+' || event.key === '=') {
      zoomBy(card, ZOOMS.step, ...middle);
    } else if (event.key === '-' || event.key === '_') {
      zoomBy(card, 1 / ZOOMS.step, ...middle);
    } else if (event.key === '0') {
      zoomBy(card, 1 / (card.zoom || 1), ...middle);
    } else {
      return;
    }
    event.preventDefault();
  });
}

// ---- The cell under the pointer -------------------------------------------------

// The tile of the lattice at the point (clientX, clientY) of the card's
// picture: {column, row, element} (element null where the cave's map is not
// known), or null off the picture.
export function cellAt(card, clientX, clientY) {
  const canvas = card.element.querySelector('.picture');
  const box = canvas.getBoundingClientRect();
  const x = (clientX - box.left) * canvas.width / box.width;
  const y = (clientY - box.top) * canvas.height / box.height;
  if (!(x >= 0 && y >= 0 && x < canvas.width && y < canvas.height)) {
    return null;
  }
  const column = Math.floor(x / TILE);
  const row = Math.floor(y / TILE);
  const letter = card.map && card.map[row] ? card.map[row][column] : undefined;
  return {column, row, element: letter === undefined ? null : ELEMENTS.get(letter) || null};
}

export function cellWords(cell) {
  return (cell.element ? cell.element[0].toUpperCase() + cell.element.slice(1) + ' at ' :
                         'The tile at ') + 'column ' + cell.column + ', row ' + cell.row;
}

// Hovering (or tapping) the picture says which tile it is on, in the line
// above the card's facts.
export function showCells(card) {
  const canvas = card.element.querySelector('.picture');
  const line = card.element.querySelector('.cell');
  const say = (event) => {
    const cell = cellAt(card, event.clientX, event.clientY);
    if (cell) {
      line.textContent = cellWords(cell);
      line.hidden = false;
    }
  };
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') {
      say(event);
    }
  });
  // A tap: a touch or a click that did not drag.
  let down = null;
  canvas.addEventListener('pointerdown', (event) => {
    down = [event.clientX, event.clientY];
  });
  canvas.addEventListener('pointerup', (event) => {
    if (down && Math.hypot(event.clientX - down[0], event.clientY - down[1]) < 8) {
      say(event);
    }
    down = null;
  });
}
