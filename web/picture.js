// The cave's picture: quorvex's 4-bit bitmap read into RGBA for a canvas and
// one colour code per pixel, and into the packed rows that the program's
// PNG encoder takes, and codes written out again as RGBA. Used by the page and by its
// worker; it needs no browser.
// The layout of the program's bitmap: 4 bits per pixel, a palette of 16,
// rows top-down or bottom-up.
function bitmapLayout(bmp) {
  const view = new DataView(bmp.buffer, bmp.byteOffset, bmp.byteLength);
  if (bmp.length < 54 || view.getUint16(0, true) !== 0x4d42) {
    throw new Error('the program wrote no bitmap');
  }
  const pixelOffset = view.getUint32(10, true);
  const headerSize = view.getUint32(14, true);
  const width = view.getInt32(18, true);
  const rawHeight = view.getInt32(22, true);
  if (view.getUint16(28, true) !== 4 || width <= 0 || rawHeight === 0) {
    throw new Error('unexpected bitmap layout');
  }
  const height = Math.abs(rawHeight);
  const stride = Math.ceil(width / 8) * 4;
  if (pixelOffset + stride * height > bmp.length) {
    throw new Error('the bitmap is cut short');
  }
  const palette = [];
  for (let i = 0; i < 16; ++i) {
    const at = 14 + headerSize + 4 * i;
    palette.push([bmp[at + 2], bmp[at + 1], bmp[at]]);
  }
  // Where row y (top row 0) starts.
  const rowAt = (y) => pixelOffset + stride * (rawHeight < 0 ? y : height - 1 - y);
  return {width, height, palette, rowAt};
}

// A palette as 32-bit RGBA words in the machine's byte order.
const littleEndian = new Uint8Array(Uint32Array.of(1).buffer)[0] === 1;
function paletteWords(palette) {
  const words = new Uint32Array(16);
  palette.forEach(([r, g, b], i) => {
    words[i] = littleEndian ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 :
                              ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
  });
  return words;
}

// The codes in the palette's colours, as the RGBA bytes of an ImageData.
export function rgbaOf(codes, palette) {
  const words = paletteWords(palette);
  const pixels = new Uint32Array(codes.length);
  for (let i = 0; i < codes.length; ++i) {
    pixels[i] = words[codes[i]];
  }
  return new Uint8ClampedArray(pixels.buffer);
}

// The bitmap's pixels straight from its bytes, two at a time: their RGBA
// in the palette given (its own when null), what the page shows first, and
// their colour codes, one a pixel, top row first. Returns {width, height,
// rgba, codes, palette} (palette: the bitmap's own 16 [r, g, b]).
export function pixelsOfBitmap(bmp, colours) {
  const {width, height, palette, rowAt} = bitmapLayout(bmp);
  const words = paletteWords(colours || palette);
  const pixels = new Uint32Array(width * height);
  const codes = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = rowAt(y);
    let at = y * width;
    for (let x = 0; x + 1 < width; x += 2) {
      const byte = bmp[row + (x >> 1)];
      codes[at] = byte >> 4;
      pixels[at++] = words[byte >> 4];
      codes[at] = byte & 15;
      pixels[at++] = words[byte & 15];
    }
    if (width & 1) {
      codes[at] = bmp[row + (width >> 1)] >> 4;
      pixels[at] = words[codes[at]];
    }
  }
  return {width, height, rgba: new Uint8ClampedArray(pixels.buffer), codes, palette};
}

// The bitmap's rows top first, each of (width + 1) / 2 bytes, two codes a
// byte with the left one in the high four bits (the bitmap's own rows
// without their padding): what the program's PNG encoder takes. Returns
// {width, height, rows, palette}.
export function packedRows(bmp) {
  const {width, height, palette, rowAt} = bitmapLayout(bmp);
  const stride = (width + 1) >> 1;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const at = rowAt(y);
    rows.set(bmp.subarray(at, at + stride), y * stride);
  }
  return {width, height, rows, palette};
}
