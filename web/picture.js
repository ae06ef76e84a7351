// The cave's picture: quorvex's 4-bit bitmap read into one colour code per
// pixel, and those codes written out again as RGBA for a canvas or as a
// 16-colour indexed PNG at a whole scale. Used by the page, by its worker and
// by the build (the icons), so it needs no browser: the PNG's deflate is
// handed in.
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

// Reads the program's bitmap. Returns {width, height, codes, palette}: one
// palette index per pixel, top row first, and the 16 colours as [r, g, b].
export function readBitmap(bmp) {
  const {width, height, palette, rowAt} = bitmapLayout(bmp);
  const codes = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = rowAt(y);
    for (let x = 0; x < width; ++x) {
      const byte = bmp[row + (x >> 1)];
      codes[y * width + x] = x & 1 ? byte & 15 : byte >> 4;
    }
  }
  return {width, height, codes, palette};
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

// The bitmap's pixels straight from its bytes, two at a time, in the
// palette given (its own when null): what the page shows first.
export function rgbaOfBitmap(bmp, palette) {
  const {width, height, palette: own, rowAt} = bitmapLayout(bmp);
  const words = paletteWords(palette || own);
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = rowAt(y);
    let at = y * width;
    for (let x = 0; x + 1 < width; x += 2) {
      const byte = bmp[row + (x >> 1)];
      pixels[at++] = words[byte >> 4];
      pixels[at++] = words[byte & 15];
    }
    if (width & 1) {
      pixels[at] = words[bmp[row + (width >> 1)] >> 4];
    }
  }
  return {width, height, rgba: new Uint8ClampedArray(pixels.buffer)};
}

let crcTable = null;
function crc32(bytes, start, end) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = start; i < end; ++i) {
    crc = crcTable[(crc ^ bytes[i]) & 255] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// One PNG chunk: length, type, body, CRC of type and body.
function chunk(type, body) {
  const out = new Uint8Array(12 + body.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, body.length);
  for (let i = 0; i < 4; ++i) {
    out[4 + i] = type.charCodeAt(i);
  }
  out.set(body, 8);
  view.setUint32(8 + body.length, crc32(out, 4, 8 + body.length));
  return out;
}

// The codes as a 16-colour indexed PNG (4 bits per pixel), every pixel a
// scale x scale square: nearest neighbour, no colour but the palette's.
// deflate(bytes) gives the zlib stream of the image data.
export function encodePng(picture, palette, scale, deflate) {
  const {width, height, codes} = picture;
  const outWidth = width * scale;
  const outHeight = height * scale;
  const rowBytes = Math.ceil(outWidth / 2);
  const raw = new Uint8Array((rowBytes + 1) * outHeight);
  for (let y = 0; y < height; ++y) {
    const line = new Uint8Array(rowBytes);
    for (let x = 0; x < outWidth; ++x) {
      const code = codes[y * width + Math.floor(x / scale)];
      line[x >> 1] |= x & 1 ? code : code << 4;
    }
    // Filter type 0 (none) before each row; the scaled copies repeat it.
    for (let copy = 0; copy < scale; ++copy) {
      raw.set(line, (y * scale + copy) * (rowBytes + 1) + 1);
    }
  }
  const header = new Uint8Array(13);
  const headerView = new DataView(header.buffer);
  headerView.setUint32(0, outWidth);
  headerView.setUint32(4, outHeight);
  header[8] = 4;  // bits per index
  header[9] = 3;  // indexed colour
  const colours = new Uint8Array(48);
  palette.forEach((colour, i) => colours.set(colour, 3 * i));
  const parts = [
    Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a),
    chunk('IHDR', header),
    chunk('PLTE', colours),
    chunk('IDAT', deflate(raw)),
    chunk('IEND', new Uint8Array(0)),
  ];
  const png = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    png.set(part, at);
    at += part.length;
  }
  return png;
}

