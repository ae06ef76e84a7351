// The palettes the page offers for the view and the PNG, by C64 colour code
// (the index of every pixel in quorvex's bitmap). The first is quorvex's own:
// the colours of the bitmap itself, so it has no table here. The others are
// the VICE palettes of those names, as VICE's palette files publish them.
export const PALETTES = [
  {id: 'quorvex', name: 'quorvex (the BMP\u2019s own)', colours: null},
  {
    id: 'pepto-pal',
    name: 'Pepto (PAL)',
    colours: [
      0x000000, 0xffffff, 0x68372b, 0x70a4b2, 0x6f3d86, 0x588d43, 0x352879, 0xb8c76f,
      0x6f4f25, 0x433900, 0x9a6759, 0x444444, 0x6c6c6c, 0x9ad284, 0x6c5eb5, 0x959595,
    ],
  },
  {
    id: 'colodore',
    name: 'Colodore',
    colours: [
      0x000000, 0xffffff, 0x813338, 0x75cec8, 0x8e3c97, 0x56ac4d, 0x2e2c9b, 0xedf171,
      0x8e5029, 0x553800, 0xc46c71, 0x4a4a4a, 0x7b7b7b, 0xa9ff9f, 0x706deb, 0xb2b2b2,
    ],
  },
];

// The palette `id` as 16 [r, g, b] triples; quorvex's own is the bitmap's.
export function paletteColours(id, bitmapPalette) {
  const chosen = PALETTES.find((palette) => palette.id === id);
  if (!chosen || !chosen.colours) {
    return bitmapPalette;
  }
  return chosen.colours.map((rgb) => [rgb >> 16, (rgb >> 8) & 255, rgb & 255]);
}
