// What the page's tests and its bench share: the site served on 127.0.0.1,
// the system's Chromium started headless, and independent decoders of the
// pictures the page offers.

import {execFileSync, spawn} from 'node:child_process';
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

// The browser: $CHROMIUM, else chromium or chromium-browser on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor $CHROMIUM');
}

// Starts Chromium headless with a fresh profile and none of its own network
// traffic (updates, sync, QUIC probes). Chromium's sandbox refuses to run as
// root, so only a run as root goes without it.
export function launchChromium(puppeteer, executablePath) {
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

// Decodes an 8-bit RGBA or RGB PNG (no interlacing) into RGBA bytes.
export function decodePng(png) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (png.length < 8 || !png.subarray(0, 8).equals(signature)) {
    throw new Error('not a PNG');
  }
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      const colour = body[9];
      if (depth !== 8 || (colour !== 6 && colour !== 2) || body[12] !== 0) {
        throw new Error('PNG layout not decoded here: depth ' + depth + ', colour ' + colour);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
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
  if (channels === 4) {
    return {width, height, rgba: pixels};
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    pixels.copy(rgba, 4 * i, 3 * i, 3 * i + 3);
    rgba[4 * i + 3] = 255;
  }
  return {width, height, rgba};
}
