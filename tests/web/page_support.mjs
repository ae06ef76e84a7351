// What the page's tests and its bench share: the site served on 127.0.0.1,
// the system's Chromium or Firefox ESR started headless, and independent
// decoders of the pictures and the zip that the page offers.

import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// Serves `site` with "python3 -m http.server" on 127.0.0.1 and a free port,
// as the README tells users to. Resolves to {origin, close}.
export function serveSite(site, python) {
  return new Promise((resolve, reject) => {
    const child = spawn(python,
                        ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                         path.resolve(site), '0'],
                        {stdio: ['ignore', 'pipe', 'pipe']});
    let seen = '';
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error('http.server did not start: ' + seen));
    }, 10000);
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /Serving HTTP on 127\.0\.0\.1 port (\d+)/.exec(seen);
      if (found) {
        clearTimeout(timer);
        child.stdout.removeAllListeners('data');
        child.stdout.resume();
        resolve({origin: 'http://127.0.0.1:' + found[1], close: () => child.kill()});
      }
    });
    // The server logs every request on its error stream.
    child.stderr.resume();
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error('http.server ended with status ' + code + ': ' + seen));
    });
  });
}

// The browser of the kind asked for ('chromium' or 'firefox'): $CHROMIUM or
// $FIREFOX, else the first of its names on PATH.
const BROWSER_NAMES = {chromium: ['chromium', 'chromium-browser'], firefox: ['firefox-esr', 'firefox']};
export function findBrowser(kind) {
  const fromEnvironment = process.env[kind.toUpperCase()];
  if (fromEnvironment) {
    return fromEnvironment;
  }
  for (const name of BROWSER_NAMES[kind]) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no ' + BROWSER_NAMES[kind].join(' or ') + ' on PATH, nor $' +
                  kind.toUpperCase());
}

// Starts the browser headless with a fresh profile. Chromium goes without
// its own network traffic (updates, sync, QUIC probes), and without its
// sandbox only as root, which the sandbox refuses. puppeteer drives Firefox
// over WebDriver BiDi.
export function launchBrowser(puppeteer, kind, executablePath) {
  if (kind === 'firefox') {
    return puppeteer.launch({browser: 'firefox', executablePath, headless: true});
  }
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({executablePath, headless: true, args});
}

// The pixels of a 4-bit BMP as RGBA bytes, top row first.
export function pixelsOfBmp(bmp) {
  const pixelOffset = bmp.readUInt32LE(10);
  const headerSize = bmp.readUInt32LE(14);
  const width = bmp.readInt32LE(18);
  const rawHeight = bmp.readInt32LE(22);
  if (bmp.readUInt16LE(28) !== 4) {
    throw new Error('not a 4-bit bitmap');
  }
  const height = Math.abs(rawHeight);
  const palette = 14 + headerSize;
  const stride = Math.ceil(width / 8) * 4;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = pixelOffset + stride * (rawHeight < 0 ? y : height - 1 - y);
    for (let x = 0; x < width; ++x) {
      const byte = bmp[row + (x >> 1)];
      const index = x & 1 ? byte & 15 : byte >> 4;
      const at = 4 * (y * width + x);
      rgba[at] = bmp[palette + 4 * index + 2];
      rgba[at + 1] = bmp[palette + 4 * index + 1];
      rgba[at + 2] = bmp[palette + 4 * index];
      rgba[at + 3] = 255;
    }
  }
  return {width, height, rgba};
}

// Decodes a PNG without interlacing into RGBA bytes: 8-bit RGBA or RGB, or
// indexed colour of 1, 2, 4 or 8 bits; every chunk's CRC checked. Also
// returns its layout: depth, colour type and the palette's length.
export function decodePng(png) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (png.length < 8 || !png.subarray(0, 8).equals(signature)) {
    throw new Error('not a PNG');
  }
  let width = 0;
  let height = 0;
  let channels = 0;
  let depth = 8;
  let colour = 0;
  let palette = null;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (png.length < at + 12 + length ||
        crc32(png.subarray(at + 4, at + 8 + length)) !== png.readUInt32BE(at + 8 + length)) {
      throw new Error('PNG chunk ' + type + ': cut short or its CRC does not match');
    }
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      const indexed = colour === 3 && [1, 2, 4, 8].includes(depth);
      if (!(indexed || (depth === 8 && (colour === 6 || colour === 2))) || body[12] !== 0) {
        throw new Error('PNG layout not decoded here: depth ' + depth + ', colour ' + colour);
      }
      channels = colour === 6 ? 4 : colour === 2 ? 3 : 1;
    } else if (type === 'PLTE') {
      palette = Buffer.from(body);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  // Filters work on bytes; a pixel of under 8 bits counts as one byte.
  const stride = Math.ceil(width * channels * depth / 8);
  const step = Math.max(1, channels * depth / 8);
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= step ? pixels[y * stride + x - step] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= step && y > 0 ? pixels[(y - 1) * stride + x - step] : 0;
      let value = line[x];
      if (filter === 1) {
        value += a;
      } else if (filter === 2) {
        value += b;
      } else if (filter === 3) {
        value += (a + b) >> 1;
      } else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) {
        throw new Error('bad PNG filter ' + filter);
      }
      pixels[y * stride + x] = value & 255;
    }
  }
  const layout = {width, height, depth, colour, paletteLength: palette ? palette.length / 3 : 0};
  if (channels === 4) {
    return {...layout, rgba: pixels};
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      if (channels === 3) {
        pixels.copy(rgba, 4 * i, 3 * i, 3 * i + 3);
      } else {
        const bit = x * depth;
        const index = (pixels[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) &
            ((1 << depth) - 1);
        if (!palette || 3 * index + 3 > palette.length) {
          throw new Error('PNG index ' + index + ' beyond its palette');
        }
        palette.copy(rgba, 4 * i, 3 * index, 3 * index + 3);
      }
      rgba[4 * i + 3] = 255;
    }
  }
  return {...layout, rgba};
}

// The CRC-32 of zip and PNG (reflected, polynomial 0xedb88320), written here
// because zlib.crc32 came to node only in 20.15 and 22.2.
let crcTable = null;
export function crc32(bytes) {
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
  for (const byte of bytes) {
    crc = crcTable[(crc ^ byte) & 255] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// The files of a zip archive, by name, read through its central directory:
// stored or deflated entries, each checked against its size and CRC-32.
export function readZip(zip) {
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0) {
    throw new Error('no end of central directory');
  }
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const files = new Map();
  for (let i = 0; i < count; ++i) {
    if (zip.readUInt32LE(at) !== 0x02014b50) {
      throw new Error('bad central directory entry ' + i);
    }
    const method = zip.readUInt16LE(at + 10);
    const crc = zip.readUInt32LE(at + 16);
    const size = zip.readUInt32LE(at + 24);
    const nameLength = zip.readUInt16LE(at + 28);
    const extraLength = zip.readUInt16LE(at + 30);
    const commentLength = zip.readUInt16LE(at + 32);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    const dataAt = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const packed = zip.subarray(dataAt, dataAt + zip.readUInt32LE(at + 20));
    const bytes = method === 0 ? Buffer.from(packed) : zlib.inflateRawSync(packed);
    if (method !== 0 && method !== 8) {
      throw new Error(name + ': method ' + method);
    }
    if (bytes.length !== size || crc32(bytes) !== crc) {
      throw new Error(name + ': size or CRC does not match');
    }
    files.set(name, bytes);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return files;
}

// A zip archive of [name, bytes] entries, each deflated, as archivers write
// them: local headers, the central directory, its end.
export function makeZip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, bytes] of entries) {
    const packed = zlib.deflateRawSync(bytes);
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = crc32(bytes);
    const fields = (header) => {
      header.writeUInt16LE(20, 4);
      header.writeUInt16LE(8, 8);
      header.writeUInt32LE(crc, 14);
      header.writeUInt32LE(packed.length, 18);
      header.writeUInt32LE(bytes.length, 22);
      header.writeUInt16LE(nameBytes.length, 26);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    fields(local);
    // The local header's fields start 2 bytes before the central one's.
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    const shifted = Buffer.alloc(30);
    fields(shifted);
    shifted.copy(central, 6, 4, 30);
    central.writeUInt16LE(20, 4);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// The resident memory of a process and every process under it, in bytes
// (Linux's /proc; 0 elsewhere).
export function treeMemory(pid) {
  const children = new Map();
  let names = [];
  try {
    names = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  } catch {
    return 0;
  }
  for (const name of names) {
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, (children.get(parent) || []).concat([Number(name)]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const stack = [pid]; stack.length > 0;) {
    const at = stack.pop();
    try {
      const status = fs.readFileSync('/proc/' + at + '/status', 'utf8');
      total += Number((/VmRSS:\s+(\d+)/.exec(status) || [0, 0])[1]) * 1024;
    } catch {
      // gone meanwhile
    }
    stack.push(...(children.get(at) || []));
  }
  return total;
}
