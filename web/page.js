// The page's front end. Picked or dropped files go, with the switches typed
// into the field, to quorvex compiled to WebAssembly, which runs in a worker
// (worker.js) so that the page never waits for it. Each file gets a card:
// its picture, quorvex's report word for word, a plain sentence for a
// refusal and the downloads; several files also get one zip of them all.
// Nothing is sent anywhere: the only requests are for the site's own files.
'use strict';

(function () {
  const {PALETTES, paletteColours} = self.quorvexPalettes;
  const {readBitmap, rgbaOf} = self.quorvexPicture;

  const PROGRAM_URL = 'quorvex.wasm';
  // A whole C64 memory: what a dump of one holds.
  const DUMP_BYTES = 65536;
  // How long a draw may take before the page shows that it is busy.
  const BUSY_AFTER_MS = 100;
  // Files at least this large are read by the worker, with progress.
  const PROGRESS_BYTES = 4 * 1024 * 1024;

  const form = document.getElementById('run');
  const fileInput = document.getElementById('dump');
  const switchesInput = document.getElementById('switches');
  const scaleSelect = document.getElementById('scale');
  const paletteSelect = document.getElementById('palette');
  const drawButton = document.getElementById('draw');
  const copyButton = document.getElementById('copy');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const zipLine = document.getElementById('zip');
  const gallery = document.getElementById('gallery');
  const cardTemplate = document.getElementById('card-template');
  const veil = document.getElementById('drop-veil');

  function setState(state) {
    document.body.dataset.state = state;
  }

  // The live region says one short line at a time.
  function announce(line) {
    status.textContent = line;
  }

  // ---- Opened as a file ------------------------------------------------------------

  // A page opened from file:// may not start workers or fetch its program:
  // it says so, and how to serve it, instead of failing on the way.
  if (location.protocol === 'file:') {
    setState('failed');
    announce('This page must be served, not opened as a file.');
    const how = document.createElement('p');
    how.className = 'served';
    how.textContent = 'Browsers do not let a page opened from a file run its program. Serve the ' +
        'folder that holds index.html, for example with "python3 -m http.server -b 127.0.0.1 ' +
        '-d site 8000" in the folder above it, and open http://127.0.0.1:8000/.';
    status.after(how);
    form.hidden = true;
    return;
  }

  // ---- Settings --------------------------------------------------------------------

  for (const palette of PALETTES) {
    paletteSelect.append(new Option(palette.name, palette.id));
  }
  function remembered(key, select) {
    try {
      const value = localStorage.getItem('quorvex.' + key);
      if (value && Array.from(select.options).some((option) => option.value === value)) {
        select.value = value;
      }
    } catch {
      // storage refused: the defaults stay
    }
  }
  function remember(key, value) {
    try {
      localStorage.setItem('quorvex.' + key, value);
    } catch {
      // storage refused: nothing kept
    }
  }
  remembered('scale', scaleSelect);
  remembered('palette', paletteSelect);
  const chosenScale = () => Number(scaleSelect.value);
  const chosenPaletteName = () => paletteSelect.selectedOptions[0].textContent;

  // ---- The program and its worker --------------------------------------------------

  // Compiles the program once; every worker gets the compiled module. A
  // server that does not send application/wasm makes streaming compilation
  // refuse, so the bytes are then compiled whole.
  function compile(url) {
    const whole = () => fetch(url).then((response) => {
      if (!response.ok) {
        throw new Error(url + ': HTTP ' + response.status);
      }
      return response.arrayBuffer();
    }).then((buffer) => WebAssembly.compile(buffer));
    if (typeof WebAssembly.compileStreaming !== 'function') {
      return whole();
    }
    return WebAssembly.compileStreaming(fetch(url)).catch(whole);
  }
  const compiled = compile(PROGRAM_URL);

  class Cancelled extends Error {}

  let worker = null;
  let nextJob = 0;
  const pending = new Map();  // job -> {resolve, reject, onProgress}

  // A new worker, after ending the one before with everything it had to do.
  function startWorker(module) {
    if (worker) {
      worker.terminate();
    }
    for (const waiting of pending.values()) {
      waiting.reject(new Cancelled('cancelled'));
    }
    pending.clear();
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      const answer = event.data;
      const waiting = pending.get(answer.job);
      if (!waiting) {
        return;
      }
      if (answer.type === 'progress') {
        waiting.onProgress(answer);
        return;
      }
      pending.delete(answer.job);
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
      for (const waiting of pending.values()) {
        waiting.reject(failure);
      }
      pending.clear();
    };
    worker.postMessage({type: 'start', module});
  }

  function ask(message, onProgress, transfer) {
    const job = ++nextJob;
    return new Promise((resolve, reject) => {
      pending.set(job, {resolve, reject, onProgress: onProgress || (() => {})});
      worker.postMessage({...message, job}, transfer || []);
    });
  }

  // ---- Names -----------------------------------------------------------------------

  function splitSwitches(text) {
    return text.split(/\s+/).filter((word) => word.length > 0);
  }

  // cave.vsf and cave.vsf.gz give cave.bmp; a name without an extension
  // keeps its name.
  function pictureName(inputName, extension) {
    const name = inputName.replace(/(.)\.gz$/i, '$1');
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    return (stem || 'cave') + '.' + extension;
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
    const stem = pictureName(inputName, 'x').slice(0, -2);
    let name = stem;
    for (let n = 2; taken.has(name); ++n) {
      name = stem + '-' + n;
    }
    taken.add(name);
    return name;
  }

  // ---- Plain words -----------------------------------------------------------------

  // One sentence for a refusal, beside quorvex's own report.
  function plainWords(run) {
    const report = run.lines.join('\n');
    if (/^!Must specify both|^!Parsing error/m.test(report)) {
      const stray = run.args.find((word) => !word.startsWith('/'));
      if (stray !== undefined) {
        return '\u201c' + stray + '\u201d is not a switch: every switch starts with a slash, as ' +
            'in /v:2, and the page names the files itself.';
      }
      return 'quorvex printed how to use it: type only switches here, the page names the ' +
          'files itself.';
    }
    if (/^!Bad |^!The '\/v' option/m.test(report)) {
      return 'A switch has a value that quorvex cannot take: /v takes 1 or 2, the others a ' +
          'hexadecimal number, as in /x:4003.';
    }
    const unreadable = /^!Input file is an? (.+?) that cannot be read/m.exec(report);
    if (unreadable) {
      return 'This ' + unreadable[1] + ' cannot be read, so there is no C64 memory in it to ' +
          'draw: save it again in the emulator, or pick a memory dump.';
    }
    if (/^!Input file is empty!/m.test(report)) {
      return 'The file is empty: a C64 memory dump holds 65,536 bytes.';
    }
    if (/^!(Buffered colour info|Character set|Expanded cave) not in mapping!|^!Origin is beyond/m
            .test(report)) {
      // With no switch that places the cave, a file under 64 KiB is simply
      // too short.
      if (run.size < DUMP_BYTES && !run.args.some((word) => /^\/[boxcg]/i.test(word))) {
        return 'The file is too short for a C64 memory dump: it holds ' +
            run.size.toLocaleString('en') + ' bytes, a whole dump 65,536.';
      }
      return 'The cave is not where the switches say: /b, /o, /x, /c or /g point beyond the ' +
          'file\u2019s ' + run.size.toLocaleString('en') + ' bytes.';
    }
    if (/Out of memory|Cannot allocate memory/.test(report)) {
      return 'The file is too large for the page, which holds at most 2 GiB.';
    }
    return 'quorvex refused the file; its report says why.';
  }

  function unreadableWords(name, failure) {
    if (failure.name === 'NotReadableError') {
      return 'The browser no longer lets the page read ' + name + ': the file changed or ' +
          'moved after it was picked. Pick it again to draw it as it is now.';
    }
    if (failure.name === 'NotFoundError') {
      return name + ' is gone from where it was picked.';
    }
    return 'The browser could not read ' + name + ': ' + failure.message;
  }

  // ---- Cards -----------------------------------------------------------------------

  let generation = 0;   // one per draw; only the latest one's results are shown
  let looks = 0;        // one per change of scale or palette
  let cards = [];       // the latest draw's: {element, name, stem, picture, bmp, png}
  let selected = null;  // the card whose picture #copy copies
  let objectUrls = [];
  let renders = 0;
  let held = [];        // the latest pick's sources: {name, file, handle}
  let drawing = false;  // a draw is under way (it makes the downloads at its end)
  let finalState = '';  // how the latest draw ended

  function objectUrl(blob) {
    const url = URL.createObjectURL(blob);
    objectUrls.push(url);
    return url;
  }

  function downloadLink(url, name, text) {
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = text + ' (' + name + ')';
    return link;
  }

  function clearGallery() {
    gallery.replaceChildren();
    zipLine.replaceChildren();
    zipLine.hidden = true;
    for (const url of objectUrls) {
      URL.revokeObjectURL(url);
    }
    objectUrls = [];
    cards = [];
    selected = null;
    copyButton.disabled = true;
  }

  function newCard(name, command) {
    const element = cardTemplate.content.firstElementChild.cloneNode(true);
    element.querySelector('.title').textContent = name;
    element.querySelector('.command').textContent = command;
    gallery.append(element);
    const card = {element, name, stem: null, picture: null, bmp: null, png: null};
    element.addEventListener('focusin', () => select(card));
    element.addEventListener('pointerdown', () => select(card));
    cards.push(card);
    return card;
  }

  function select(card) {
    if (!card.picture) {
      return;
    }
    selected = card;
    for (const other of cards) {
      other.element.classList.toggle('selected', other === card && cards.length > 1);
    }
  }

  function showRefusal(card, heading, lines, words) {
    card.element.classList.add('refused');
    card.element.querySelector('.title').textContent = card.name + ' \u2014 ' + heading;
    card.element.querySelector('.report').textContent = lines.map((l) => l + '\n').join('');
    card.element.querySelector('.plain').textContent = words;
  }

  // The palette chosen, as 16 [r, g, b]; null for quorvex's own.
  function chosenColours() {
    const own = PALETTES[0].id;
    return paletteSelect.value === own ? null : paletteColours(paletteSelect.value, null);
  }

  // The card's picture as colour codes, read from its bitmap when first
  // asked for (the first paint comes from the worker's pixels).
  function codesOf(card) {
    if (!card.picture.codes) {
      card.picture = readBitmap(card.bmp);
    }
    return card.picture;
  }

  // Paints the card's canvas in the chosen palette at the chosen scale;
  // rgba: its pixels in that palette, when the worker made them already.
  function paint(card, rgba) {
    const canvas = card.element.querySelector('.picture');
    const {width, height} = card.picture;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    let pixels = rgba;
    if (!pixels) {
      const {codes, palette} = codesOf(card);
      pixels = rgbaOf(codes, paletteColours(paletteSelect.value, palette));
    }
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    const scale = chosenScale();
    canvas.style.width = width * scale + 'px';
    canvas.classList.toggle('zoomed', scale > 1);
    canvas.setAttribute('aria-label', 'The BoulderDash cave in ' + card.name + ', drawn by ' +
                        'quorvex: ' + width + ' by ' + height + ' pixels at ' + scale +
                        ' times, in the ' + chosenPaletteName() + ' palette');
    canvas.hidden = false;
  }

  // The PNG of every drawn card at the chosen scale and palette, and the zip
  // when there are several files. Resolves when the links are in place.
  async function makeDownloads(draw) {
    const look = ++looks;
    const current = () => draw === generation && look === looks;
    const drawn = cards.filter((card) => card.picture);
    for (const card of drawn) {
      const {width, height, codes, palette} = codesOf(card);
      const answer = await ask({
        type: 'png',
        picture: {width, height, codes},
        palette: paletteColours(paletteSelect.value, palette),
        scale: chosenScale(),
      });
      if (!current()) {
        return;
      }
      card.png = answer.png;
      const links = card.element.querySelector('.downloads');
      const bmpName = card.stem + '.bmp';
      const pngName = card.stem + '.png';
      links.replaceChildren(
          downloadLink(objectUrl(new Blob([card.bmp], {type: 'image/bmp'})), bmpName,
                       'Download the BMP'),
          ' ',
          downloadLink(objectUrl(new Blob([card.png], {type: 'image/png'})), pngName,
                       'Download the PNG'));
    }
    if (cards.length > 1 && drawn.length > 0) {
      const entries = [];
      for (const card of drawn) {
        entries.push([card.stem + '.bmp', card.bmp], [card.stem + '.png', card.png]);
      }
      const answer = await ask({type: 'zip', entries});
      if (!current()) {
        return;
      }
      zipLine.replaceChildren(downloadLink(objectUrl(new Blob([answer.zip],
                                                               {type: 'application/zip'})),
                                           'caves.zip',
                                           'Download every picture as one zip'));
      zipLine.hidden = false;
    }
  }

  // ---- A draw ----------------------------------------------------------------------

  // A large file's progress: the bar moves, the live region says once what
  // is going on.
  function showProgress(name, update) {
    const line = (update.phase === 'reading' ? 'Reading ' : 'Drawing ') + name + '\u2026';
    if (status.textContent !== line) {
      announce(line);
    }
    progress.hidden = false;
    if (update.phase === 'reading') {
      progress.value = update.done / update.total;
      progress.setAttribute('aria-valuetext', 'Read ' +
                            Math.floor(100 * update.done / update.total) + ' % of ' + name);
    } else {
      progress.removeAttribute('value');
      progress.setAttribute('aria-valuetext', 'Drawing ' + name);
    }
  }

  // Draws every source, one after another, each into a card of its own.
  // askedAt: when the files were picked or dropped, or the draw asked for.
  async function drawAll(sources, askedAt) {
    const draw = ++generation;
    drawing = true;
    const module = await compiled;
    if (draw !== generation) {
      return;
    }
    if (pending.size > 0 || !worker) {
      // A run still going is for files no longer asked for: it ends here.
      startWorker(module);
    }
    const args = splitSwitches(switchesInput.value);
    const stems = new Set();
    // Hands a file to the worker: at once for a picked file, after reading
    // it from disk for a handle. The first one goes before the page clears
    // and builds its cards, so that the worker starts on it meanwhile.
    const launch = (source) => {
      const stem = uniqueStem(source.name, stems);
      const job = {stem, file: null, unread: null, started: performance.now()};
      const message = {type: 'run', args, inputPath: '/input/' + inputFileName(source.name),
                       outputPath: '/output/' + stem + '.bmp', colours: chosenColours()};
      // A small file is read here and its bytes handed over; a large one is
      // read by the worker, which tells how far it got.
      job.asked = (async () => {
        let bytes = null;
        try {
          job.file = source.handle ? await source.handle.getFile() : source.file;
          if (job.file.size < PROGRESS_BYTES) {
            bytes = await job.file.arrayBuffer();
          }
        } catch (failure) {
          job.unread = failure;
          return null;
        }
        if (draw !== generation) {
          return null;
        }
        return bytes ? ask({...message, bytes}, null, [bytes]) :
                       ask({...message, file: job.file},
                           (update) => showProgress(source.name, update));
      })();
      // A job that a newer draw cancelled may be awaited by no one.
      job.asked.catch(() => {});
      return job;
    };
    let next = launch(sources[0]);
    // The page shows that it is busy once the first answer comes, or after a
    // moment if it is slow: a quick draw then changes the page once, and its
    // picture is on the screen with the first frame after the pick.
    let busy = false;
    const showBusy = () => {
      if (busy || draw !== generation) {
        return;
      }
      busy = true;
      clearGallery();
      setState('busy');
      announce(sources.length === 1 ? 'Drawing ' + sources[0].name + '\u2026' :
                                      'Drawing ' + sources.length + ' files\u2026');
    };
    setTimeout(showBusy, BUSY_AFTER_MS);
    let drawnCount = 0;
    let refusedCount = 0;
    let unreadable = 0;
    try {
      for (let index = 0; index < sources.length; ++index) {
        const source = sources[index];
        const job = next || launch(source);
        next = null;
        const {stem, asked, started} = job;
        let run;
        let card = null;
        try {
          run = await asked;
          performance.measure('quorvex-run', {start: started, end: performance.now()});
        } catch (failure) {
          if (failure instanceof Cancelled || draw !== generation) {
            return;
          }
          showBusy();
          card = newCard(source.name, '');
          if (failure.name === 'NotReadableError' || failure.name === 'NotFoundError') {
            ++unreadable;
            showRefusal(card, 'not read', [], unreadableWords(source.name, failure));
            continue;
          }
          throw failure;
        }
        if (draw !== generation) {
          return;
        }
        showBusy();
        card = newCard(source.name,
                       ['quorvex'].concat(args, [source.name, stem + '.bmp']).join(' '));
        if (job.unread) {
          ++unreadable;
          showRefusal(card, 'not read', [], unreadableWords(source.name, job.unread));
          continue;
        }
        if (index + 1 < sources.length) {
          // The worker goes on with the next file while this one is shown.
          next = launch(sources[index + 1]);
        }
        progress.hidden = true;
        card.element.querySelector('.report').textContent =
            run.lines.map((line) => line + '\n').join('');
        if (run.status !== 0 || !run.bmp) {
          ++refusedCount;
          showRefusal(card, 'refused: quorvex ended with status ' + run.status, run.lines,
                      plainWords({lines: run.lines, args, size: job.file.size}));
          continue;
        }
        card.stem = stem;
        card.bmp = run.bmp;
        card.picture = {width: run.width, height: run.height, codes: null, palette: null};
        paint(card, run.rgba);
        ++drawnCount;
        if (drawnCount === 1) {
          performance.measure('quorvex-pick-to-paint', {start: askedAt, end: performance.now()});
          select(card);
          // The picture is on the screen with the next frame; it is scrolled
          // into view there, unless it is all in view already.
          requestAnimationFrame(() => {
            performance.measure('quorvex-pick-to-picture', {start: askedAt, end: performance.now()});
            const view = card.element.querySelector('.view');
            const box = view.getBoundingClientRect();
            if (box.top < 0 || box.bottom > window.innerHeight) {
              view.scrollIntoView({block: 'start'});
            }
          });
        }
      }
      await makeDownloads(draw);
    } catch (failure) {
      if (failure instanceof Cancelled || draw !== generation) {
        return;
      }
      showBusy();
      progress.hidden = true;
      const card = newCard('The page failed', '');
      showRefusal(card, 'error', [String(failure.message || failure)],
                  'Something went wrong on the page itself; reloading it may help.');
      announce('The page failed.');
      drawing = false;
      setState('failed');
      document.body.dataset.renders = String(++renders);
      return;
    }
    if (draw !== generation) {
      return;
    }
    progress.hidden = true;
    drawing = false;
    copyButton.disabled = drawnCount === 0;
    const one = sources.length === 1 ? sources[0].name : null;
    if (one) {
      announce(drawnCount ? 'Drew ' + one + '.' :
                            unreadable ? one + ' could not be read.' : one + ' was refused.');
    } else {
      const parts = ['Drew ' + drawnCount + ' of ' + sources.length + ' files'];
      if (refusedCount) {
        parts.push(refusedCount + ' refused');
      }
      if (unreadable) {
        parts.push(unreadable + ' not read');
      }
      announce(parts.join('; ') + '.');
    }
    finalState = unreadable ? 'failed' : refusedCount ? 'refused' : 'drawn';
    setState(finalState);
    document.body.dataset.renders = String(++renders);
  }

  // Takes a new pick or drop: it replaces the files held before.
  function take(sources, askedAt) {
    if (sources.length === 0) {
      return;
    }
    held = sources;
    drawButton.textContent = 'Draw again';
    drawAll(held, askedAt);
  }

  // ---- Input -----------------------------------------------------------------------

  // Where the browser gives the page handles to picked files, the file input
  // opens that picker instead: a handle reads the file as it is on disk now,
  // so Draw again shows what the emulator saved last.
  if (typeof window.showOpenFilePicker === 'function') {
    fileInput.addEventListener('click', (event) => {
      event.preventDefault();
      const askedAt = performance.now();
      window.showOpenFilePicker({multiple: true}).then(
          (handles) => take(handles.map((handle) => ({name: handle.name, file: null, handle})),
                            askedAt),
          (failure) => {
            if (failure.name !== 'AbortError') {
              announce('The browser did not open its file picker: ' + failure.message);
            }
          });
    });
  }

  fileInput.addEventListener('change', () => {
    const askedAt = performance.now();
    const files = Array.from(fileInput.files);
    // Cleared once read, so that picking the same file again is a change too.
    fileInput.value = '';
    take(files.map((file) => ({name: file.name, file, handle: null})), askedAt);
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (held.length > 0) {
      drawAll(held, performance.now());
    } else {
      fileInput.focus();
    }
  });

  // R draws again, except while typing.
  document.addEventListener('keydown', (event) => {
    if ((event.key === 'r' || event.key === 'R') && !event.ctrlKey && !event.metaKey &&
        !event.altKey && !event.target.closest('input, select, textarea') && held.length > 0) {
      event.preventDefault();
      drawAll(held, performance.now());
    }
  });

  function restyle() {
    remember('scale', scaleSelect.value);
    remember('palette', paletteSelect.value);
    const drawn = cards.filter((card) => card.picture);
    if (drawn.length === 0) {
      return;
    }
    for (const card of drawn) {
      paint(card);
    }
    if (drawing) {
      return;
    }
    const draw = generation;
    setState('busy');
    makeDownloads(draw).then(() => {
      if (draw === generation) {
        setState(finalState);
        document.body.dataset.renders = String(++renders);
      }
    }, (failure) => {
      if (!(failure instanceof Cancelled)) {
        announce('The page failed: ' + failure.message);
        setState('failed');
      }
    });
  }
  scaleSelect.addEventListener('change', restyle);
  paletteSelect.addEventListener('change', restyle);

  copyButton.addEventListener('click', () => {
    const card = selected;
    if (!card || !card.png) {
      return;
    }
    const blob = new Blob([card.png], {type: 'image/png'});
    navigator.clipboard.write([new ClipboardItem({'image/png': blob})]).then(
        () => announce('Copied the picture of ' + card.name + '.'),
        (failure) => announce('The browser did not let the page copy: ' + failure.message));
  });

  // Files dropped anywhere on the page. Where the browser gives handles to
  // dropped files, they are kept, as for a pick.
  let dragDepth = 0;
  const carriesFiles = (event) =>
    event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  document.addEventListener('dragenter', (event) => {
    if (carriesFiles(event)) {
      ++dragDepth;
      veil.hidden = false;
    }
  });
  document.addEventListener('dragleave', () => {
    if (dragDepth > 0 && --dragDepth === 0) {
      veil.hidden = true;
    }
  });
  document.addEventListener('dragover', (event) => {
    if (carriesFiles(event)) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    veil.hidden = true;
    const askedAt = performance.now();
    const transfer = event.dataTransfer;
    if (!transfer) {
      return;
    }
    const files = Array.from(transfer.files);
    // The handles must be asked for while the drop event lasts.
    const items = Array.from(transfer.items).filter((item) => item.kind === 'file');
    const handles = items.map((item) => typeof item.getAsFileSystemHandle === 'function' ?
                                  item.getAsFileSystemHandle().catch(() => null) :
                                  Promise.resolve(null));
    Promise.all(handles).then((found) => {
      take(files.map((file, i) => {
        const handle = found[i] && found[i].kind === 'file' ? found[i] : null;
        return {name: file.name, file, handle};
      }), askedAt);
    });
  });

  // ---- Start -----------------------------------------------------------------------

  setState('loading');
  document.body.dataset.renders = '0';
  compiled.then(
      (module) => {
        if (!worker) {
          startWorker(module);
        }
        performance.mark('quorvex-ready');
        performance.measure('quorvex-load-and-compile', {start: 0, end: 'quorvex-ready'});
        if (document.body.dataset.state === 'loading') {
          setState('ready');
          announce('Ready: pick or drop files.');
        }
      },
      (failure) => {
        setState('failed');
        announce('The program could not be loaded: ' + failure.message);
      });

  // Offline: the service worker keeps the site, so later visits need no network.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch((failure) => {
      console.warn('quorvex: no offline copy: ' + failure.message);
    });
  }
})();
