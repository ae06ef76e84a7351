// The page's worker: runs quorvex, compiled to WebAssembly, off the page's
// main thread, and makes the PNG and zip files from its pictures. Every run
// is a fresh instance of the module that the page compiled once and sent
// here, with the file written into the instance's own in-memory file
// system. The page ends the worker to cancel a run.
//
// Messages in (each carries the job number that its answer repeats):
//   {type: 'start', module}            the compiled program
//   {type: 'run', job, bytes or file, args, inputPath, outputPath, colours}
//   {type: 'data', job, bytes or file, args, inputPath, outputPaths, argsFor}
//                                      argsFor: {path: args} where an output's
//                                      run takes other arguments than args
//   {type: 'png', job, picture, palette, scale}
//   {type: 'zip', job, entries}        [[name, bytes], ...]
// Messages out:
//   {type: 'progress', job, phase, done, total}   for large files
//   {type: 'ran', job, status, lines, bmp, picture}
//   {type: 'unzipped', job, entries}              a zip's files, not run
//   {type: 'data', job, outputs, ending}          {path: {status, lines, bytes}};
//                                                 ending: the worker closes itself
//   {type: 'png', job, png} / {type: 'zip', job, zip}
//   {type: 'error', job, name, message}
import createQuorvex from './quorvex.js';
import {encodePng, rgbaOfBitmap} from './picture.js';
// fflate's browser build is a plain script that leaves itself on self.
import './fflate.js';

const {unzipSync, zipSync, zlibSync} = self.fflate;

// Read in slices of this size, so that progress can be told.
const SLICE_BYTES = 8 * 1024 * 1024;
// After the cave's data of a file this large the worker closes itself, so
// that the memory of its runs goes back to the system at once. (Ending a
// worker costs the page's thread a pause of about 0.1 s in Chromium, worth
// it only for the gigabytes that runs of such a file leave behind.)
const RELEASE_BYTES = 512 * 1024 * 1024;

let program = null;

// Files at least this large are read in slices, with progress.
const PROGRESS_BYTES = 4 * 1024 * 1024;

// A file's bytes as they are now; a large one read in slices so that it can
// report how far it got.
async function readFile(job, file) {
  const total = file.size;
  if (total < PROGRESS_BYTES) {
    return new Uint8Array(await file.arrayBuffer());
  }
  const bytes = new Uint8Array(total);
  for (let at = 0; at < total; at += SLICE_BYTES) {
    const end = Math.min(total, at + SLICE_BYTES);
    bytes.set(new Uint8Array(await file.slice(at, end).arrayBuffer()), at);
    postMessage({type: 'progress', job, phase: 'reading', done: end, total});
  }
  postMessage({type: 'progress', job, phase: 'drawing', done: 0, total});
  return bytes;
}

function dirname(path) {
  return path.slice(0, path.lastIndexOf('/')) || '/';
}

// A fresh instance of the program with the lines it prints. One is made
// ahead of each run, while the worker waits, so that a run starts at once.
function freshInstance() {
  const lines = [];
  return createQuorvex({
    noInitialRun: true,
    print: (text) => lines.push(text),
    printErr: (text) => lines.push(text),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program, imports).then((made) => receive(made, program));
      return {};
    },
  }).then((instance) => {
    // The folders of every run, made while waiting too.
    instance.FS.mkdirTree('/input');
    instance.FS.mkdirTree('/output');
    return {instance, lines};
  });
}
let spare = null;

// A zip archive starts with a local file header.
function isZip(bytes) {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 &&
      bytes[3] === 4;
}

// The files of a zip, by their own names without the folders: no folder
// entries, nor the resource forks and hidden files that archivers add.
function unzip(bytes) {
  const files = unzipSync(bytes, {
    filter: (file) => !file.name.endsWith('/') && !/(^|\/)(__MACOSX\/|\.)/.test(file.name),
  });
  // Each file in a buffer of its own, so that it can be handed over.
  const own = (bytes) => bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
  // Each with its path in the zip: the page shows the folders it is in.
  return Object.keys(files).sort().map((name) => [name, own(files[name])]);
}

// Runs quorvex once to its end in a fresh instance with `bytes` as its
// input. Resolves to its status, the lines it printed and the file system.
async function runOnce(message, bytes, outputPath, args = message.args) {
  const {instance, lines} = await (spare || freshInstance());
  // No instance ever runs twice; the next run's is made once this one has
  // answered.
  spare = null;
  const fs = instance.FS;
  fs.mkdirTree(dirname(message.inputPath));
  fs.mkdirTree(dirname(outputPath));
  // The file system takes the bytes as they are, without a second copy.
  fs.writeFile(message.inputPath, bytes, {canOwn: true});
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

const bytesOf = (message) => message.bytes ? new Uint8Array(message.bytes) :
                                             readFile(message.job, message.file);

// Runs quorvex for the picture. Resolves to its status, the lines it
// printed, the bitmap it wrote (null if none) and, from that bitmap, its
// size and its pixels in `colours` (the bitmap's own palette when null); or,
// for a zip, to the files in it.
async function run(message) {
  const bytes = await bytesOf(message);
  if (isZip(bytes)) {
    return {unzipped: unzip(bytes)};
  }
  const {status, lines, written} = await runOnce(message, bytes, message.outputPath);
  if (!written) {
    return {status, lines, bmp: null, width: 0, height: 0, rgba: null};
  }
  return {status, lines, bmp: written, ...rgbaOfBitmap(written, message.colours)};
}

// Runs quorvex again for each output named (the cave's data, chosen by the
// output's name), each in an instance of its own, all on the one copy of the
// bytes, which no run changes.
async function runData(message) {
  const bytes = await bytesOf(message);
  const outputs = {};
  for (const outputPath of message.outputPaths) {
    const args = message.argsFor && message.argsFor[outputPath];
    outputs[outputPath] = await runOnce(message, bytes, outputPath, args || message.args);
    spare = freshInstance();
  }
  return outputs;
}

function zip(entries) {
  const files = {};
  for (const [name, bytes] of entries) {
    // The pictures are stored as they are: a BMP deflates well, a PNG is
    // deflated already.
    files[name] = [bytes, {level: name.endsWith('.png') ? 0 : 6}];
  }
  return zipSync(files);
}

onmessage = async (event) => {
  const message = event.data;
  const job = message.job;
  try {
    if (message.type === 'start') {
      program = message.module;
      spare = freshInstance();
    } else if (message.type === 'run') {
      const result = await run(message);
      if (result.unzipped) {
        postMessage({type: 'unzipped', job, entries: result.unzipped},
                    result.unzipped.map(([, bytes]) => bytes.buffer));
        return;
      }
      const transfer =
          result.bmp ? [result.bmp.buffer, result.rgba.buffer] : [];
      postMessage({type: 'ran', job, ...result}, transfer);
      spare = freshInstance();
    } else if (message.type === 'data') {
      const outputs = await runData(message);
      // After a large file the worker ends itself, on its own thread, and
      // its memory goes back to the system: the page starts another.
      const ending = message.file !== undefined && message.file.size >= RELEASE_BYTES;
      postMessage({type: 'data', job, outputs, ending});
      if (ending) {
        close();
      }
    } else if (message.type === 'png') {
      const png = encodePng(message.picture, message.palette, message.scale,
                                           (raw) => zlibSync(raw, {level: 9}));
      postMessage({type: 'png', job, png}, [png.buffer]);
    } else if (message.type === 'zip') {
      const made = zip(message.entries);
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
