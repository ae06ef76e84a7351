// The page's worker: runs quorvex, compiled to WebAssembly, off the page's
// main thread, and makes the PNG and zip files from its pictures. Every run
// is a fresh instance of the module that the page compiled once and sent
// here, with the file written into the instance's own in-memory file
// system. The page ends the worker to cancel a run.
//
// Messages in (each carries the job number that its answer repeats):
//   {type: 'start', module}            the compiled program
//   {type: 'run', job, bytes or file, args, inputPath, outputPath, colours}
//   {type: 'png', job, picture, palette, scale}
//   {type: 'zip', job, entries}        [[name, bytes], ...]
// Messages out:
//   {type: 'progress', job, phase, done, total}   for large files
//   {type: 'ran', job, status, lines, bmp, picture}
//   {type: 'png', job, png} / {type: 'zip', job, zip}
//   {type: 'error', job, name, message}
'use strict';

importScripts('quorvex.js', 'picture.js', 'fflate.js');

// Read in slices of this size, so that progress can be told.
const SLICE_BYTES = 8 * 1024 * 1024;

let program = null;

// A large file's bytes as they are now, read in slices so that it can
// report how far it got. (The page reads a small file itself.)
async function readFile(job, file) {
  const total = file.size;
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

// Runs quorvex to its end in a fresh instance. Resolves to its status, the
// lines it printed, the bitmap it wrote (null if none) and, from that
// bitmap, its size and its pixels in `colours` (the bitmap's own palette
// when null).
async function run(message) {
  const bytes = message.bytes ? new Uint8Array(message.bytes) :
                                await readFile(message.job, message.file);
  const {instance, lines} = await (spare || freshInstance());
  // No instance ever runs twice; the next run's is made once this one has
  // answered.
  spare = null;
  const fs = instance.FS;
  fs.mkdirTree(dirname(message.inputPath));
  fs.mkdirTree(dirname(message.outputPath));
  // The file system takes the bytes as they are, without a second copy.
  fs.writeFile(message.inputPath, bytes, {canOwn: true});
  fs.chdir(dirname(message.inputPath));
  let status;
  try {
    status = instance.callMain(message.args.concat([message.inputPath, message.outputPath]));
  } catch (failure) {
    // The run-time ends a program that calls exit() with an exception of its
    // own that carries the status.
    if (failure && typeof failure.status === 'number') {
      status = failure.status;
    } else {
      throw failure;
    }
  }
  if (status !== 0 || !fs.analyzePath(message.outputPath).exists) {
    return {status, lines, bmp: null, width: 0, height: 0, rgba: null};
  }
  const bmp = fs.readFile(message.outputPath);
  return {status, lines, bmp, ...quorvexPicture.rgbaOfBitmap(bmp, message.colours)};
}

function zip(entries) {
  const files = {};
  for (const [name, bytes] of entries) {
    // The pictures are stored as they are: a BMP deflates well, a PNG is
    // deflated already.
    files[name] = [bytes, {level: name.endsWith('.png') ? 0 : 6}];
  }
  return fflate.zipSync(files);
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
      const transfer =
          result.bmp ? [result.bmp.buffer, result.rgba.buffer] : [];
      postMessage({type: 'ran', job, ...result}, transfer);
      spare = freshInstance();
    } else if (message.type === 'png') {
      const png = quorvexPicture.encodePng(message.picture, message.palette, message.scale,
                                           (raw) => fflate.zlibSync(raw, {level: 9}));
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
