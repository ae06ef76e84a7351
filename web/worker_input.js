// What the page's worker hands the program as its input: a small file read
// whole, a large one as the File it is (read by the program only where it
// reads), and the files of a zip in its place.

// fflate's browser build is a plain script that leaves itself on self.
import './fflate.js';

const {unzipSync} = self.fflate;

// A file at least this large shows its draw's progress, and is handed to
// the program as it is; a smaller one is read whole first, in one read
// rather than in the program's many small ones (a read that waits, which
// a worker may do: Firefox's promise of a file's bytes takes a millisecond
// more).
export const LARGE_BYTES = 4 * 1024 * 1024;
// Emscripten's errno numbers.
const EINVAL = 28;
const ENOMEM = 48;

// A small file's bytes, read by a read that waits; where it fails, read
// again by the promise, whose failure says why as the browser names it (a
// file changed or gone since its pick).
export async function readWhole(file) {
  try {
    return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
  } catch {
    return new Uint8Array(await file.arrayBuffer());
  }
}

export function dirname(path) {
  return path.slice(0, path.lastIndexOf('/')) || '/';
}

// A zip archive starts with a local file header.
export function isZip(bytes) {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 &&
      bytes[3] === 4;
}

// The files of a zip, each with its path in the zip (the page shows the
// folders it is in): no folder entries, nor the resource forks and hidden
// files that archivers add.
export function unzip(bytes) {
  const files = unzipSync(bytes, {
    filter: (file) => !file.name.endsWith('/') && !/(^|\/)(__MACOSX\/|\.)/.test(file.name),
  });
  // Each file in a buffer of its own, so that it can be handed over.
  const own = (bytes) => bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
  return Object.keys(files).sort().map((name) => [name, own(files[name])]);
}

// Gives the instance its input: a File as it is, read by the program only
// where it reads (Emscripten's WORKERFS, which reads slices of the file as
// they are asked for), or bytes of no file as they are, without a copy
// (every run of them reads the one buffer, which no run changes).
export function provideInput(instance, path, input) {
  const fs = instance.FS;
  if (!(input instanceof Blob)) {
    fs.writeFile(path, input, {canOwn: true});
    return;
  }
  const workerFs = fs.filesystems.WORKERFS;
  // WORKERFS has no mappings: a view of the file is its bytes read into
  // the program's memory, the part asked for alone (the program maps only
  // the part its window reaches).
  workerFs.stream_ops.mmap = (stream, address, length, position) => {
    if (address !== 0) {
      throw new fs.ErrnoError(EINVAL);
    }
    const at = instance._malloc(length);
    if (!at) {
      throw new fs.ErrnoError(ENOMEM);
    }
    const end = Math.min(stream.node.size, position + length);
    const read = new FileReaderSync().readAsArrayBuffer(stream.node.contents.slice(position, end));
    instance.HEAPU8.set(new Uint8Array(read), at);
    instance.HEAPU8.fill(0, at + read.byteLength, at + length);
    return {ptr: at, allocated: true};
  };
  fs.mount(workerFs, {blobs: [{name: path.slice(path.lastIndexOf('/') + 1), data: input}]},
           dirname(path));
}
