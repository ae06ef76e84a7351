// The run of the files: every file of a pick, drop or paste goes, with the
// switches, to quorvex in the page's worker (worker.js), one after another,
// the next one read while the one before is shown. A zip's files take its
// place in the line; a file over the page's limit is refused by its size.
// A newer draw, or a cancel, ends the worker with all it had to do, so
// only the latest draw is ever answered. What it finds it hands to the
// page (page.js), which shows it.
// How the browser says that a picked file can no longer be read.
const UNREADABLE = ['NotReadableError', 'NotFoundError', 'AbortError'];
// The most the page's program can hold.
export const MAX_BYTES = 2 * 1024 * 1024 * 1024;

export class Cancelled extends Error {}

// cave.vsf and cave.vsf.gz give cave; a name without an extension keeps
// its name.
export function stemOf(inputName) {
  const name = inputName.replace(/(.)\.gz$/i, '$1');
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) || 'cave';
}

// The input's name inside the program's file system: the file's own name,
// without characters that would make it a path.
function inputFileName(name) {
  const clean = name.replace(/[/\\\0]/g, '_');
  return clean === '' || clean === '.' || clean === '..' ? 'dump' : clean;
}

// Stems already given in this draw get -2, -3, ...: two files named
// cave.vsf and cave.bin make cave.bmp and cave-2.bmp.
function uniqueStem(inputName, taken) {
  const stem = stemOf(inputName);
  let name = stem;
  for (let n = 2; taken.has(name); ++n) {
    name = stem + '-' + n;
  }
  taken.add(name);
  return name;
}

export function splitSwitches(text) {
  return text.split(/\s+/).filter((word) => word.length > 0);
}

// The worker and the jobs it has to do, answered by number.
class Worker {
  constructor() {
    this.worker = null;
    this.module = null;
    this.nextJob = 0;
    this.pending = new Map();  // job -> {resolve, reject, onProgress}
    // One more for every worker started: a card's number means something
    // only to the worker that drew it.
    this.generation = 0;
  }

  get busy() {
    return this.pending.size > 0;
  }

  // A new worker, after ending the one before with everything it had to do.
  start(module) {
    this.module = module;
    if (this.worker) {
      this.worker.terminate();
    }
    for (const waiting of this.pending.values()) {
      waiting.reject(new Cancelled('cancelled'));
    }
    this.pending.clear();
    const worker = new self.Worker('worker.js', {type: 'module'});
    ++this.generation;
    worker.onmessage = (event) => {
      const answer = event.data;
      const waiting = this.pending.get(answer.job);
      if (!waiting) {
        return;
      }
      if (answer.type === 'progress') {
        waiting.onProgress(answer);
        return;
      }
      this.pending.delete(answer.job);
      if (answer.type === 'error') {
        const failure = new Error(answer.message);
        failure.name = answer.name;
        waiting.reject(failure);
      } else {
        waiting.resolve(answer);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const failure = new Error('the worker failed: ' + (event.message || 'no reason given'));
      for (const waiting of this.pending.values()) {
        waiting.reject(failure);
      }
      this.pending.clear();
    };
    worker.postMessage({type: 'start', module});
    this.worker = worker;
  }

  restart() {
    this.start(this.module);
  }

  // A message that has no answer.
  tell(message) {
    this.worker.postMessage(message);
  }

  ask(message, onProgress, transfer) {
    const job = ++this.nextJob;
    return new Promise((resolve, reject) => {
      this.pending.set(job, {resolve, reject, onProgress: onProgress || (() => {})});
      this.worker.postMessage({...message, job}, transfer || []);
    });
  }
}

// Draws files one after another. `compiled`: the program's module, once
// compiled. Each draw's findings go to its handlers; only the latest draw
// has any.
export class Runs {
  constructor(compiled) {
    this.compiled = compiled;
    this.worker = new Worker();
    this.draw = null;  // the latest draw: {cancelled}
    this.cards = 0;    // the number of the latest card drawn
    compiled.then((module) => {
      if (!this.worker.worker) {
        this.worker.start(module);
      }
    }, () => {});
  }

  get running() {
    return this.draw !== null && !this.draw.ended;
  }

  // Ends the latest draw where it is: its worker goes, with its jobs.
  cancel() {
    if (!this.running) {
      return false;
    }
    this.draw.cancelled = true;
    this.worker.restart();
    return true;
  }

  // Whether the worker still keeps the card that found (a file drawn)
  // stands for: a cancel ends the worker with what it kept.
  keeps(found) {
    return found.generation === this.worker.generation;
  }

  // The card's PNG, every pixel a scale x scale square, in `colours` (16
  // [r, g, b]; null for the bitmap's own).
  png(found, colours, scale) {
    return this.worker.ask({type: 'png', card: found.card, colours, scale})
        .then((answer) => answer.png);
  }

  // The cave's data files of a drawn file, which the worker made with those
  // output names from the bytes it drew, and the companion's of the whole
  // game where the dump holds its cave table. Resolves to {name: {status,
  // lines, written}}, without the companion's names where it did not run.
  caveData(found) {
    return this.worker.ask({type: 'data', card: found.card}).then((answer) => {
      const outputs = {};
      for (const name of DATA_NAMES.concat(Object.keys(GAME_NAMES))) {
        if (answer.outputs['/output/' + name]) {
          outputs[name] = answer.outputs['/output/' + name];
        }
      }
      return outputs;
    });
  }

  // A sheet of the game's caves that the companion draws from the card's
  // dump: args, its options (--level, --cave). Resolves to the PNG's bytes,
  // or null when it refused.
  sheet(found, args) {
    return this.worker.ask({type: 'sheet', card: found.card, args})
        .then((answer) => answer.png);
  }

  // One zip of the cards' pictures and data: entries [[found, stem], ...].
  zip(entries) {
    const dataNames = {};
    for (const name of DATA_NAMES) {
      dataNames['/output/' + name] = name.slice(name.lastIndexOf('.'));
    }
    for (const [name, suffix] of Object.entries(GAME_NAMES)) {
      dataNames['/output/' + name] = suffix;
    }
    return this.worker.ask({type: 'zip', dataNames,
                            entries: entries.map(([found, stem]) => [found.card, stem])})
        .then((answer) => answer.zip);
  }

  // Draws `sources` ({name, file, handle, bytes}: a File, a file handle to
  // read when its turn comes, or bytes) with the switches `args`.
  // Handlers, each called only while this draw is the latest:
  //   started()                   once, with the first answer or after a moment
  //   progress(name, update)      a large file being read or drawn
  //   found(found)                a file's outcome (below)
  // found: {name, stem, args, inputPath, size, card, generation, run} for a
  // run of quorvex ({status, lines, bmp, width, height, rgba, codes,
  // palette}; card: its number in the worker, which keeps it), or {name, unread}
  // (the browser's failure), or {name, size, tooLarge: true}.
  // Resolves to 'done', 'cancelled' or 'replaced'.
  async drawAll(sources, args, colours, handlers) {
    const draw = {cancelled: false, ended: false};
    this.draw = draw;
    const live = () => !draw.cancelled && this.draw === draw;
    const module = await this.compiled;
    if (!live()) {
      return 'replaced';
    }
    if (this.worker.busy || !this.worker.worker) {
      // A run still going is for files no longer asked for: it ends here.
      this.worker.start(module);
    } else {
      // The cards of the draw before go.
      this.worker.tell({type: 'forget'});
    }
    const queue = sources.slice();
    const stems = new Set();
    let started = false;
    const start = () => {
      if (!started && live()) {
        started = true;
        handlers.started(queue.length);
      }
    };
    const timer = setTimeout(start, BUSY_AFTER_MS);
    // A large file's progress shows the draw as busy at once.
    const reading = {
      progress: (name, update) => {
        start();
        handlers.progress(name, update);
      },
    };
    let next = this.launch(queue[0], args, colours, stems, live, reading);
    try {
      for (let index = 0; index < queue.length; ++index) {
        const job = next || this.launch(queue[index], args, colours, stems, live, reading);
        next = null;
        let found;
        try {
          found = await job;
        } catch (failure) {
          if (failure instanceof Cancelled || !live()) {
            return draw.cancelled ? 'cancelled' : 'replaced';
          }
          throw failure;
        }
        if (!live()) {
          return draw.cancelled ? 'cancelled' : 'replaced';
        }
        if (found.unzipped) {
          // The zip's files are drawn in its place.
          // Each keeps the folder it is in inside the zip.
          queue.splice(index + 1, 0, ...found.unzipped.map(([entry, bytes]) => ({
            name: entry.slice(entry.lastIndexOf('/') + 1),
            folder: entry.slice(0, Math.max(0, entry.lastIndexOf('/'))), inZip: true,
            file: null, handle: null, bytes: bytes.buffer,
          })));
          queue.splice(index, 1);
          --index;
          continue;
        }
        if (index + 1 < queue.length) {
          // The worker goes on with the next file while this one is shown.
          next = this.launch(queue[index + 1], args, colours, stems, live, reading);
        }
        start();
        handlers.found(found);
      }
      return 'done';
    } finally {
      clearTimeout(timer);
      draw.ended = true;
      if (next) {
        next.catch(() => {});
      }
    }
  }

  // Reads a source and hands it to the worker: a file, which the worker
  // reads itself (a large one telling how far it got), or a copy of bytes
  // of no file, which a draw again needs too. The worker makes the cave's
  // data from what it read, and keeps the card.
  launch(source, args, colours, stems, live, handlers) {
    const askedAt = performance.now();
    const inputPath = '/input/' + inputFileName(source.name);
    const found = {name: source.name, folder: source.folder || '', inZip: source.inZip === true,
                   stem: null, args, inputPath, size: 0, card: ++this.cards,
                   generation: this.worker.generation};
    const job = (async () => {
      let file = null;
      try {
        file = source.handle ? await source.handle.getFile() : source.file;
      } catch (failure) {
        return {...found, unread: failure};
      }
      found.size = file ? file.size : source.bytes.byteLength;
      if (found.size > MAX_BYTES) {
        return {...found, tooLarge: true};
      }
      if (!live()) {
        throw new Cancelled('replaced');
      }
      const message = {type: 'run', card: found.card, args, inputPath, colours,
                       outputPath: '/output/picture.bmp',
                       dataPaths: DATA_NAMES.map((name) => '/output/' + name),
                       gamePaths: Object.keys(GAME_NAMES).map((name) => '/output/' + name)};
      let answer;
      try {
        if (file) {
          answer = await this.worker.ask({...message, file}, (update) => {
            if (live()) {
              handlers.progress(source.name, update);
            }
          });
        } else {
          const copy = source.bytes.slice(0);
          answer = await this.worker.ask({...message, bytes: copy}, null, [copy]);
        }
      } catch (failure) {
        if (UNREADABLE.includes(failure.name)) {
          return {...found, unread: failure};
        }
        throw failure;
      }
      if (answer.type === 'unzipped') {
        return {...found, unzipped: answer.entries};
      }
      performance.measure('quorvex-run', {start: askedAt, end: performance.now()});
      return {...found, stem: uniqueStem(source.name, stems), run: answer};
    })();
    // A job that a newer draw cancelled may be awaited by no one.
    job.catch(() => {});
    return job;
  }
}

// The cave's data outputs, each made by quorvex from its name.
export const DATA_NAMES = ['cave.txt', 'cave.json', 'cave.bd'];
// The whole game's, each made by the companion where the dump holds the
// game's cave table, and the suffix of its download after the file's stem.
export const GAME_NAMES = {'game.bd': '-game.bd', 'caves.json': '-caves.json'};

// How long a draw may take before the page shows that it is busy.
const BUSY_AFTER_MS = 100;

