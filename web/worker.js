// The page's worker: runs quorvex, compiled to WebAssembly, off the page's
// main thread, and keeps what a draw's cards need afterwards, so that the
// page asks for a card's PNG, data and zip by the card's number and never
// sends a file or a picture down again. Every run is a fresh instance of the
// module that the page compiled once and sent here, with the file written
// into the instance's own in-memory file system; the PNG is the program's
// own encoder, on an instance that runs no program. The page ends the worker
// to cancel a run.
//
// Messages in (each carries the job number that its answer repeats):
//   {type: 'start', module}            the compiled program
//   {type: 'forget'}                   a new draw: the cards kept go
//   {type: 'run', job, card, bytes or file, args, inputPath, outputPath, dataPaths,
//    gamePaths, colours}               draws the file and keeps its card
//   {type: 'data', job, card}          the card's data, made from its input
//                                      (gamePaths: the companion's, where the
//                                      dump holds the game's cave table)
//   {type: 'sheet', job, card, args}   the companion's sheet.png with args
//   {type: 'png', job, card, colours, scale}
//   {type: 'zip', job, entries, dataNames}
//                                      entries: [[card, stem], ...]; dataNames:
//                                      {data output's path: its suffix after
//                                      the stem}
// Messages out:
//   {type: 'progress', job, phase, done, total}   for large files
//   {type: 'ran', job, status, lines, bmp, width, height, rgba, codes, palette}
//                                      a refusal: bmp null, hint: the program's
//                                      recogniser's line for the file, or null
//   {type: 'unzipped', job, entries}              a zip's files, not run
//   {type: 'data', job, outputs}                  {path: {status, lines, written}}
//   {type: 'png', job, png} / {type: 'zip', job, zip}   a sheet too: png
//   {type: 'error', job, name, message}

import createQuorvex from './quorvex.js';
import {packedRows, pixelsOfBitmap} from './picture.js';
// fflate's browser build is a plain script that leaves itself on self.
import './fflate.js';
import {LARGE_BYTES, dirname, isZip, provideInput, readWhole, unzip} from './worker_input.js';

const {zipSync} = self.fflate;

let program = null;

// The drawn cards of the latest draw, by number: {bmp, rows, run, input,
// data, png}. rows: the picture for the encoder (packedRows, made with the
// first PNG, after the picture is shown); run and
// input: the message and the input it was drawn from, until its data are
// made; data: a promise of the cave's data outputs; png: the latest PNG
// made, for the zip.
const cards = new Map();


function instantiate(print) {
  return createQuorvex({
    noInitialRun: true,
    print,
    printErr: print,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program, imports).then((made) => receive(made, program));
      return {};
    },
  });
}

// A fresh instance of the program with the lines it prints. One is made
// ahead of each run, while the worker waits, so that a run starts at once.
function freshInstance() {
  const lines = [];
  return instantiate((text) => lines.push(text)).then((instance) => {
    // The folders of every run, made while waiting too.
    instance.FS.mkdirTree('/input');
    instance.FS.mkdirTree('/output');
    return {instance, lines};
  });
}
let spare = null;

// The instance that encodes the PNGs: it runs no program, so one serves
// every PNG.
let encoder = null;
const encoderInstance = () => encoder || (encoder = instantiate(() => {}));


// Runs quorvex once to its end in a fresh instance with `input` (a File or
// bytes) as its input. Resolves to its status, the lines it printed and
// what it wrote.
async function runOnce(message, input, outputPath, args = message.args) {
  // No instance ever runs twice: the spare is taken at once, before another
  // run can (the cave's data of one file may run beside the next file's
  // picture), and the next run's is made once this one has answered.
  const taken = spare || freshInstance();
  spare = null;
  const {instance, lines} = await taken;
  const fs = instance.FS;
  fs.mkdirTree(dirname(message.inputPath));
  fs.mkdirTree(dirname(outputPath));
  provideInput(instance, message.inputPath, input);
  fs.chdir(dirname(message.inputPath));
  let status;
  try {
    status = instance.callMain(args.concat([message.inputPath, outputPath]));
  } catch (failure) {
    // The run-time ends a program that calls exit() with an exception of its
    // own that carries the status.
    if (failure && typeof failure.status === 'number') {
      status = failure.status;
    } else {
      throw failure;
    }
  }
  const written = status === 0 && fs.analyzePath(outputPath).exists ? fs.readFile(outputPath) :
                                                                       null;
  return {status, lines, written};
}

// Runs quorvex again for each of the cave's data outputs (chosen by the
// output's name), each in an instance of its own, on the input the picture
// was drawn from.
async function runData(message, input) {
  const outputs = {};
  for (const outputPath of message.dataPaths) {
    outputs[outputPath] = await runOnce(message, input, outputPath);
    spare = freshInstance();
  }
  return outputs;
}

// Draws the file, and answers with its status, the lines printed, the bitmap
// (null if none) and its pixels in `colours` (the bitmap's own palette when
// null), its codes and its palette; or, for a zip, with the files in it.
// A drawn card is kept, with its input for its data. A large file is never
// read whole (but a zip, to unpack it), so the worker holds none of its
// bytes.
async function draw(message) {
  const job = message.job;
  const large = message.file && message.file.size >= LARGE_BYTES ? message.file : null;
  const input = large || (message.file ? await readWhole(message.file) :
                                         new Uint8Array(message.bytes));
  const start = large ? new Uint8Array(await large.slice(0, 4).arrayBuffer()) : input;
  if (isZip(start)) {
    const entries = unzip(large ? new Uint8Array(await large.arrayBuffer()) : input);
    postMessage({type: 'unzipped', job, entries}, entries.map(([, entry]) => entry.buffer));
    return;
  }
  if (large) {
    postMessage({type: 'progress', job, phase: 'drawing', done: 0, total: large.size});
  }
  const {status, lines, written} = await runOnce(message, input, message.outputPath);
  if (!written) {
    // A refused file: the program's recogniser says what it looks like.
    const hint = status !== 0 ? await fileHint(input) : null;
    postMessage({type: 'ran', job, status, lines, bmp: null, hint});
    spare = freshInstance();
    return;
  }
  const {width, height, rgba, codes, palette} = pixelsOfBitmap(written, message.colours);
  const card = {bmp: written, rows: null, run: message, input, data: null,
                png: null};
  cards.set(message.card, card);
  // The page keeps the bitmap for its link and the codes for a repaint; the
  // worker keeps its own bitmap for the zip.
  const bmp = written.slice();
  postMessage({type: 'ran', job, status, lines, bmp, width, height, rgba, codes, palette},
              [bmp.buffer, rgba.buffer, codes.buffer]);
  spare = freshInstance();
}

// The companion's arguments before its options: the module is quorvex-caves
// with that name first, and takes quorvex's switches with their meanings.
const companionArgs = (run) => ['quorvex-caves'].concat(run.args);

// The first bytes of a file that the program's recogniser looks at.
const HEAD_BYTES = 512;

// The program's hint for a file by its first bytes (PageHint.cpp): "quorvex:
// hint: this does not look like a BoulderDash dump (it looks like ...)", or
// null for a file it does not recognise.
async function fileHint(input) {
  const head = input instanceof Blob ?
      new Uint8Array(await input.slice(0, HEAD_BYTES).arrayBuffer()) :
      input.subarray(0, HEAD_BYTES);
  const program = await encoderInstance();
  const at = program._malloc(Math.max(1, head.length));
  try {
    program.HEAPU8.set(head, at);
    const text = program._quorvex_page_file_hint(at, head.length);
    if (!text) {
      return null;
    }
    const end = program.HEAPU8.indexOf(0, text);
    return new TextDecoder().decode(program.HEAPU8.subarray(text, end));
  } finally {
    program._free(at);
  }
}

// Whether quorvex's text map of the cave found the game's cave table: its
// "Cave:" line says "not named (No cave table ...)" where it did not.
function holdsCaveTable(text) {
  return Boolean(text && text.status === 0 && text.written && !isBitmap(text.written) &&
                 !/^Cave: not named \(No cave table/m.test(new TextDecoder().decode(text.written)));
}

// The card's data, made when first asked for (after the picture is shown)
// from the input the picture was drawn from. Where the text map found the
// game's cave table the companion makes the whole game's too, and the input
// stays for its sheets; else it goes. (Each companion's run holds the
// file's bytes once more: a large dump without the table pays nothing.)
function dataOf(card) {
  if (!card.data) {
    card.data = runData(card.run, card.input).then(async (outputs) => {
      const text = outputs[card.run.dataPaths.find((path) => path.endsWith('.txt'))];
      card.game = holdsCaveTable(text);
      if (card.game) {
        for (const outputPath of card.run.gamePaths || []) {
          outputs[outputPath] = await runOnce(card.run, card.input, outputPath,
                                              companionArgs(card.run));
          spare = freshInstance();
        }
      }
      return outputs;
    });
    card.data.then(() => {
      if (!card.game) {
        card.input = null;
      }
    }, () => {});
  }
  return card.data;
}

// The companion's sheet of the card's dump, with args (--level, --cave):
// the PNG's bytes, or null when it refused.
async function sheet(message) {
  const card = keptCard(message.card);
  await dataOf(card);
  if (!card.game || !card.input) {
    return null;
  }
  const {status, written} = await runOnce(card.run, card.input, '/output/sheet.png',
                                          companionArgs(card.run).concat(message.args));
  spare = freshInstance();
  return status === 0 ? written : null;
}

function keptCard(number) {
  const card = cards.get(number);
  if (!card) {
    throw new Error('no card ' + number + ' is kept');
  }
  return card;
}

// The card's picture as the program's PNG, every pixel a scale x scale
// square, in `colours` (16 [r, g, b]; the bitmap's own when null).
async function png(message) {
  const card = keptCard(message.card);
  card.rows = card.rows || packedRows(card.bmp);
  const {width, height, rows, palette} = card.rows;
  const program = await encoderInstance();
  const colours = message.colours || palette;
  const at = program._malloc(rows.length + 16 * 4 + 4);
  const paletteAt = at;
  const lengthAt = at + 16 * 4;
  const rowsAt = lengthAt + 4;
  try {
    program.HEAPU32.set(colours.map(([r, g, b]) => ((r << 16) | (g << 8) | b) >>> 0),
                        paletteAt >> 2);
    program.HEAPU8.set(rows, rowsAt);
    const made = program._quorvex_page_png(rowsAt, width, height, paletteAt, message.scale,
                                           lengthAt);
    if (!made) {
      throw new RangeError('the program made no PNG at scale ' + message.scale);
    }
    const length = program.HEAPU32[lengthAt >> 2];
    card.png = program.HEAPU8.slice(made, made + length);
    program._free(made);
  } finally {
    program._free(at);
  }
  return card.png.slice();
}

// The zip of the cards named, each under its stem: its BMP, its latest PNG
// and its data.
async function zip(entries, dataNames) {
  const files = {};
  for (const [number, stem] of entries) {
    const card = keptCard(number);
    // The pictures are stored as they are: a BMP deflates well, a PNG is
    // deflated already.
    files[stem + '.bmp'] = [card.bmp, {level: 6}];
    if (card.png) {
      files[stem + '.png'] = [card.png, {level: 0}];
    }
    const outputs = await dataOf(card);
    for (const [path, output] of Object.entries(outputs)) {
      const suffix = dataNames[path];
      if (suffix && output.status === 0 && output.written && !isBitmap(output.written)) {
        files[stem + suffix] = [output.written, {level: 6}];
      }
    }
  }
  return zipSync(files);
}

// A program that makes a bitmap whatever the output's name makes no data.
const isBitmap = (bytes) => bytes[0] === 0x42 && bytes[1] === 0x4d;

onmessage = async (event) => {
  const message = event.data;
  const job = message.job;
  try {
    if (message.type === 'start') {
      program = message.module;
      spare = freshInstance();
    } else if (message.type === 'forget') {
      cards.clear();
    } else if (message.type === 'run') {
      await draw(message);
    } else if (message.type === 'data') {
      const outputs = await dataOf(keptCard(message.card));
      postMessage({type: 'data', job, outputs});
    } else if (message.type === 'png') {
      const made = await png(message);
      postMessage({type: 'png', job, png: made}, [made.buffer]);
    } else if (message.type === 'sheet') {
      const made = await sheet(message);
      postMessage({type: 'png', job, png: made}, made ? [made.buffer] : []);
    } else if (message.type === 'zip') {
      const made = await zip(message.entries, message.dataNames);
      postMessage({type: 'zip', job, zip: made}, [made.buffer]);
    }
  } catch (failure) {
    postMessage({
      type: 'error',
      job,
      name: (failure && failure.name) || 'Error',
      message: String((failure && failure.message) || failure),
    });
  }
};
