// The view's settings: the Scale and Palette selects, kept in the browser's
// storage between visits, and what they mean for the picture and its PNG.

import {elements} from './elements.js';
import {PALETTES, paletteColours} from './palettes.js';

const {scaleSelect, paletteSelect} = elements;

function remembered(key, select) {
  try {
    const value = localStorage.getItem('quorvex.' + key);
    if (value && Array.from(select.options).some((option) => option.value === value)) {
      select.value = value;
    }
  } catch {
    // storage refused: the defaults stay
  }
}

function remember(key, value) {
  try {
    localStorage.setItem('quorvex.' + key, value);
  } catch {
    // storage refused: nothing kept
  }
}

// Fills the palette select and sets both selects as the last visit left them.
export function loadSettings() {
  for (const palette of PALETTES) {
    paletteSelect.append(new Option(palette.name, palette.id));
  }
  remembered('scale', scaleSelect);
  remembered('palette', paletteSelect);
}

export function keepSettings() {
  remember('scale', scaleSelect.value);
  remember('palette', paletteSelect.value);
}

export const fitting = () => scaleSelect.value === 'fit';
// The PNG's scale: fit makes the program's own size.
export const pngScale = () => fitting() ? 1 : Number(scaleSelect.value);
export const chosenPaletteName = () => paletteSelect.selectedOptions[0].textContent;

// The palette chosen, as 16 [r, g, b]; null for quorvex's own.
export function chosenColours() {
  const own = PALETTES[0].id;
  return paletteSelect.value === own ? null : paletteColours(paletteSelect.value, null);
}

// The palette chosen, as 16 [r, g, b], with the bitmap's own for quorvex's.
export const shownColours = (bitmapPalette) => paletteColours(paletteSelect.value, bitmapPalette);
