// The page's front end: the controls and the cards. Files picked, dropped
// (folders too), pasted or opened with the installed page go, with the
// switches typed into the field, to the run of the files (runs.js), which
// draws them with quorvex in the page's worker. Each file gets a card: its
// picture, quorvex's report word for word, a plain sentence for a refusal
// (refusals.js), the cave's counts and the downloads; several files are a
// grid, with one zip of them all. Nothing is sent anywhere: the only
// requests are for the site's own files.
'use strict';

(function () {
  const {PALETTES, paletteColours} = self.quorvexPalettes;
  const {readBitmap, rgbaOf} = self.quorvexPicture;
  const {plainWords, versionHint, withVersion} = self.quorvexRefusals;
  const {Runs, Cancelled, splitSwitches, MAX_BYTES} = self.quorvexRuns;

  const PROGRAM_URL = 'quorvex.wasm';
  const SAMPLE_URL = 'sample.bin';
  // The cave's data, each made by quorvex from the output's name.
  const DATA_FORMATS = [
    {extension: 'txt', type: 'text/plain', text: 'Text map'},
    {extension: 'json', type: 'application/json', text: 'JSON'},
    {extension: 'bd', type: 'text/plain', text: 'BDCFF cave'},
  ];

  const $ = (id) => document.getElementById(id);
  const form = $('run');
  const fileInput = $('dump');
  const heldLine = $('held');
  const sampleButton = $('sample');
  const switchesInput = $('switches');
  const scaleSelect = $('scale');
  const paletteSelect = $('palette');
  const drawButton = $('draw');
  const cancelButton = $('cancel');
  const cancelHint = $('cancel-hint');
  const copyButton = $('copy');
  const status = $('status');
  const progress = $('progress');
  const versionFix = $('version-fix');
  const versionButton = $('redraw-version');
  const summary = $('summary');
  const zipLine = $('zip');
  const gallery = $('gallery');
  const cardTemplate = $('card-template');
  const veil = $('drop-veil');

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
  const fitting = () => scaleSelect.value === 'fit';
  // The PNG's scale: fit makes the program's own size.
  const pngScale = () => fitting() ? 1 : Number(scaleSelect.value);
  const chosenPaletteName = () => paletteSelect.selectedOptions[0].textContent;

  // ---- The program -----------------------------------------------------------------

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
  const runs = new Runs(compiled);

  // ---- Cards -----------------------------------------------------------------------

  let cards = [];       // the latest draw's: {element, name, stem, picture, bmp, png, found}
  let selected = null;  // the card whose picture #copy copies
  let objectUrls = [];
  let renders = 0;
  let held = [];        // the latest pick's sources: {name, file, handle, bytes}
  let looks = 0;        // one per change of scale or palette
  let finalState = '';  // how the latest draw ended
  let making = null;    // the downloads being made: {cancelled}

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
    gallery.classList.remove('grid');
    zipLine.replaceChildren();
    zipLine.hidden = true;
    summary.replaceChildren();
    summary.hidden = true;
    versionFix.hidden = true;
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
    element.id = 'card-' + (cards.length + 1);
    gallery.append(element);
    const card = {element, name, stem: null, picture: null, bmp: null, png: null, found: null};
    element.addEventListener('focusin', () => select(card));
    element.addEventListener('pointerdown', () => select(card));
    cards.push(card);
    gallery.classList.toggle('grid', cards.length > 1);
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

  function showRefusal(card, lines, words) {
    card.element.classList.add('refused');
    card.element.querySelector('.view').hidden = true;
    card.element.querySelector('.title').textContent = card.name + ' \u2014 Could not draw ' +
        'this file';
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

  // The width a picture is shown at: at fit, the largest whole scale that
  // fits the gallery's width, or that width when even 1 x does not; in a
  // grid, the width of its cell.
  function shownWidth(card, width) {
    if (cards.length > 1) {
      return null;
    }
    if (!fitting()) {
      return width * Number(scaleSelect.value);
    }
    const room = galleryWidth;
    const whole = Math.floor(room / width);
    return whole >= 1 ? width * whole : room;
  }

  function place(card) {
    const canvas = card.element.querySelector('.picture');
    const width = shownWidth(card, card.picture.width);
    canvas.style.width = width === null ? '' : width + 'px';
    canvas.classList.toggle('zoomed', width !== null && width > galleryWidth);
    const scale = width === null ? 'the grid\u2019s' : (width / card.picture.width)
        .toFixed(2).replace(/\.?0+$/, '');
    canvas.setAttribute('aria-label', 'The BoulderDash cave in ' + card.name + ', drawn by ' +
                        'quorvex: ' + card.picture.width + ' by ' + card.picture.height +
                        ' pixels, shown at ' + scale + ' times, in the ' + chosenPaletteName() +
                        ' palette');
  }

  // Paints the card's canvas in the chosen palette; rgba: its pixels in that
  // palette, when the worker made them already.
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
    place(card);
    canvas.hidden = false;
  }

  // The gallery's width, as the last layout had it: asking the page for it
  // while a card is being built would make the browser lay out the page
  // there and then, before the picture can be shown.
  let galleryWidth = gallery.clientWidth;
  new ResizeObserver((entries) => {
    const width = entries[entries.length - 1].contentRect.width;
    if (width === galleryWidth) {
      return;
    }
    galleryWidth = width;
    for (const card of cards) {
      if (card.picture) {
        place(card);
      }
    }
  }).observe(gallery);

  // A card's PNG to the clipboard.
  function copyPicture(card) {
    if (!card || !card.png) {
      return;
    }
    const blob = new Blob([card.png], {type: 'image/png'});
    navigator.clipboard.write([new ClipboardItem({'image/png': blob})]).then(
        () => announce('Copied the picture of ' + card.name + '.'),
        (failure) => announce('The browser did not let the page copy: ' + failure.message));
  }

  function button(text, onClick, className) {
    const made = document.createElement('button');
    made.type = 'button';
    made.className = className;
    made.textContent = text;
    made.addEventListener('click', onClick);
    return made;
  }

  // The card's own copy button, and share where the browser shares files.
  function cardButtons(card, pngName) {
    const buttons = [button('Copy', () => copyPicture(card), 'copy-card')];
    const file = new File([card.png], pngName, {type: 'image/png'});
    if (typeof navigator.canShare === 'function' && navigator.canShare({files: [file]})) {
      buttons.push(button('Share', () => {
        navigator.share({files: [file], title: card.name}).catch((failure) => {
          if (failure.name !== 'AbortError') {
            announce('The browser did not share the picture: ' + failure.message);
          }
        });
      }, 'share-card'));
    }
    return buttons;
  }

  // Names of the counts, in the order shown.
  const COUNT_NAMES = [
    ['diamonds', 'diamonds'], ['diamondsFalling', 'of them falling'], ['boulders', 'boulders'],
    ['bouldersFalling', 'of them falling'], ['fireflies', 'fireflies'],
    ['butterflies', 'butterflies'], ['amoeba', 'amoeba'], ['magicWall', 'magic wall'],
    ['growingWall', 'growing wall'], ['explosionsToSpace', 'explosions to space'],
    ['explosionsToDiamonds', 'explosions to diamonds'], ['outBoxesOpen', 'out-boxes open'],
    ['outBoxesClosed', 'out-boxes closed'], ['outBoxesOnBorder', 'out-boxes on the border'],
    ['inBoxes', 'in-boxes'],
  ];

  // The counts of the cave's JSON, beside the picture.
  function showCounts(card, json) {
    let data;
    try {
      data = JSON.parse(new TextDecoder().decode(json));
    } catch {
      return;
    }
    const counts = data && data.counts;
    if (!counts) {
      return;
    }
    const list = card.element.querySelector('.counts');
    const rows = [];
    for (const [key, name] of COUNT_NAMES) {
      const value = counts[key];
      if (value === undefined) {
        continue;
      }
      if (typeof value === 'object') {
        const ways = ['left', 'up', 'right', 'down'].filter((way) => value[way])
                         .map((way) => value[way] + ' ' + way);
        rows.push([name, value.total + (ways.length ? ' (' + ways.join(', ') + ')' : '')]);
      } else if (value !== 0 || !/falling|border/.test(name)) {
        rows.push([name, String(value)]);
      }
    }
    const rockford = data.rockford;
    rows.push(['Rockford', rockford && typeof rockford.column === 'number' ?
        'column ' + rockford.column + ', row ' + rockford.row : 'none']);
    if (Array.isArray(counts.unused) && counts.unused.length > 0) {
      rows.push(['codes the game does not use', counts.unused.map(
          (unused) => '$' + unused.code.toString(16) + ' at ' + unused.column + ',' +
              unused.row).join('; ')]);
    }
    list.replaceChildren(...rows.flatMap(([name, value]) => {
      const term = document.createElement('dt');
      term.textContent = name;
      const detail = document.createElement('dd');
      detail.textContent = value;
      return [term, detail];
    }));
    list.hidden = false;
  }

  // The cave's data of a drawn card: quorvex run again with each output's
  // name. A program that makes a bitmap whatever the name makes no data.
  async function makeData(card, current) {
    const names = DATA_FORMATS.map((format) => 'cave.' + format.extension);
    const outputs = await runs.caveData(card.found, names);
    if (!current()) {
      return [];
    }
    const links = [];
    const refusals = new Set();
    DATA_FORMATS.forEach((format, i) => {
      const {status, lines, written} = outputs[names[i]];
      if (status !== 0) {
        refusals.add(plainWords({lines, args: card.found.args, size: card.found.size}));
        return;
      }
      if (!written || (written[0] === 0x42 && written[1] === 0x4d)) {
        return;
      }
      card.data[format.extension] = written;
      const name = card.stem + '.' + format.extension;
      links.push(downloadLink(objectUrl(new Blob([written], {type: format.type})), name,
                              format.text));
      if (format.extension === 'json') {
        showCounts(card, written);
      }
    });
    const note = card.element.querySelector('.data-note');
    note.textContent = [...refusals].join(' ');
    note.hidden = refusals.size === 0;
    return links;
  }

  // The PNG of every drawn card at the chosen scale and palette, the cave's
  // data, and the zip when there are several files. Resolves when the links
  // are in place.
  async function makeDownloads() {
    if (making) {
      making.cancelled = true;
    }
    const made = {cancelled: false};
    making = made;
    const look = ++looks;
    const current = () => !made.cancelled && look === looks;
    const drawn = cards.filter((card) => card.picture);
    for (const card of drawn) {
      const {width, height, codes, palette} = codesOf(card);
      const answer = await runs.ask({
        type: 'png',
        picture: {width, height, codes},
        palette: paletteColours(paletteSelect.value, palette),
        scale: pngScale(),
      });
      if (!current()) {
        return false;
      }
      card.png = answer.png;
      const bmpName = card.stem + '.bmp';
      const pngName = card.stem + '.png';
      const links = card.element.querySelector('.downloads');
      const pictures = [
        downloadLink(objectUrl(new Blob([card.bmp], {type: 'image/bmp'})), bmpName, 'BMP'),
        downloadLink(objectUrl(new Blob([card.png], {type: 'image/png'})), pngName, 'PNG'),
      ];
      if (!card.dataLinks) {
        card.data = {};
        card.dataLinks = await makeData(card, current);
        if (!current()) {
          return false;
        }
      }
      links.replaceChildren(...pictures, ...(card.dataLinks || []),
                            ...cardButtons(card, pngName));
    }
    if (cards.length > 1 && drawn.length > 0) {
      const entries = [];
      for (const card of drawn) {
        entries.push([card.stem + '.bmp', card.bmp], [card.stem + '.png', card.png]);
        for (const [extension, bytes] of Object.entries(card.data || {})) {
          entries.push([card.stem + '.' + extension, bytes]);
        }
      }
      const answer = await runs.ask({type: 'zip', entries});
      if (!current()) {
        return false;
      }
      zipLine.replaceChildren(downloadLink(objectUrl(new Blob([answer.zip],
                                                               {type: 'application/zip'})),
                                           'caves.zip',
                                           'Download every picture as one zip'));
      zipLine.hidden = false;
    }
    return true;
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

  function unreadableWords(name, failure) {
    if (failure.name === 'NotReadableError' || failure.name === 'AbortError') {
      return 'The browser no longer lets the page read ' + name + ': the file changed, moved ' +
          'or was removed after it was picked. Pick it again to draw it as it is now.';
    }
    if (failure.name === 'NotFoundError') {
      return name + ' is gone from where it was picked: pick it again where it is now.';
    }
    return 'The browser could not read ' + name + ': ' + failure.message;
  }

  function busy(on) {
    cancelButton.hidden = !on;
    cancelHint.hidden = !on;
  }

  // The line at the top for several files: what was refused, each a link to
  // its card, with its plain sentence.
  function showSummary(refused) {
    if (cards.length < 2 || refused.length === 0) {
      return;
    }
    const heading = document.createElement('p');
    heading.className = 'summary-heading';
    heading.textContent = 'Could not draw ' + refused.length + ' of ' + cards.length +
        ' files:';
    const list = document.createElement('ul');
    for (const card of refused) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#' + card.element.id;
      link.textContent = card.name;
      item.append(link, ': ' + card.element.querySelector('.plain').textContent);
      list.append(item);
    }
    summary.replaceChildren(heading, list);
    summary.hidden = false;
  }

  // The hint that the files are of the other version, first, with a button
  // that draws them again with the switch it names.
  function showVersionFix(hints) {
    if (hints.length === 0) {
      return;
    }
    const hint = hints[0];
    const other = hint.version === '1' ? '2' : '1';
    const drawnAs = ' like BoulderDash ' + hint.version + ' but ';
    const words = hints.length === 1 && cards.length === 1 ?
        'This file looks' + drawnAs + 'was' :
        hints.length === cards.length ? 'These files look' + drawnAs + 'were' :
        hints.length + ' of the ' + cards.length + ' files look' + drawnAs + 'were';
    versionFix.querySelector('.version-words').textContent = words + ' drawn as BoulderDash ' +
        other + ': the picture is wrong.';
    versionButton.textContent = 'Draw again with ' + hint.switch;
    versionButton.onclick = () => {
      switchesInput.value = withVersion(splitSwitches(switchesInput.value), hint.switch)
                                .join(' ');
      drawAll(held, performance.now());
    };
    versionFix.hidden = false;
  }

  // A file's card, from what the run of the files found; tally: the draw's
  // {sources, args, askedAt, drawn, refused, hints}.
  function showFound(file, tally) {
    progress.hidden = true;
    const command = file.run ?
        ['quorvex'].concat(tally.args, [file.name, file.stem + '.bmp']).join(' ') : '';
    const card = newCard(file.name, command);
    if (file.unread) {
      tally.refused.push(card);
      card.unread = true;
      showRefusal(card, [], unreadableWords(file.name, file.unread));
      return;
    }
    if (file.tooLarge) {
      tally.refused.push(card);
      showRefusal(card, [], 'The file holds ' + file.size.toLocaleString('en') + ' bytes, ' +
                  'more than the page can hold (2 GiB, ' + MAX_BYTES.toLocaleString('en') +
                  ' bytes): it was not read.');
      return;
    }
    const run = file.run;
    card.element.querySelector('.report').textContent =
        run.lines.map((line) => line + '\n').join('');
    if (run.status !== 0 || !run.bmp) {
      tally.refused.push(card);
      showRefusal(card, run.lines, plainWords({lines: run.lines, args: tally.args,
                                               size: file.size}));
      return;
    }
    const hint = versionHint(run.lines);
    if (hint) {
      tally.hints.push(hint);
      card.element.classList.add('hinted');
      // One file's hint is said above, first; several files' on each card too.
      card.element.querySelector('.plain').textContent = tally.sources.length === 1 ? '' :
          'This looks like a BoulderDash ' + hint.version + ' dump: the picture is wrong. ' +
          'Draw it again with ' + hint.switch + '.';
    }
    card.stem = file.stem;
    card.found = file;
    card.bmp = run.bmp;
    card.picture = {width: run.width, height: run.height, codes: null, palette: null};
    paint(card, run.rgba);
    if (++tally.drawn === 1) {
      const askedAt = tally.askedAt;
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

  // Says how a draw ended ('done' or 'cancelled') in the live line, and
  // keeps its state for the end of the downloads.
  function sayHowItEnded(ended, tally) {
    progress.hidden = true;
    busy(false);
    const {drawn, refused, hints} = tally;
    if (ended === 'cancelled') {
      announce('Cancelled: ' + (drawn ? 'drew ' + drawn + ' of ' + cards.length + ' files ' +
                                'before it.' : 'nothing drawn.'));
      finalState = 'cancelled';
      return;
    }
    copyButton.disabled = drawn === 0;
    const unread = refused.filter((card) => card.unread).length;
    if (cards.length === 1) {
      const one = cards[0].name;
      announce(hints.length ? 'Drew ' + one + ', but it looks like BoulderDash ' +
                                  hints[0].version + '.' :
               drawn ? 'Drew ' + one + '.' :
               unread ? one + ' could not be read.' : one + ' was refused.');
    } else {
      const parts = ['Drew ' + drawn + ' of ' + cards.length + ' files'];
      if (refused.length - unread) {
        parts.push(refused.length - unread + ' refused');
      }
      if (unread) {
        parts.push(unread + ' not read');
      }
      announce(parts.join('; ') + '.');
    }
    finalState = unread ? 'failed' : refused.length ? 'refused' : 'drawn';
  }

  // The page itself failed: one card says so.
  function showFailure(failure) {
    clearGallery();
    progress.hidden = true;
    busy(false);
    const card = newCard('The page failed', '');
    showRefusal(card, [String(failure.message || failure)],
                'Something went wrong on the page itself; reloading it may help.');
    announce('The page failed.');
    setState('failed');
  }

  // Draws every source, each into a card of its own. askedAt: when the
  // files were picked, dropped or pasted, or the draw asked for.
  async function drawAll(sources, askedAt) {
    const tally = {sources, args: splitSwitches(switchesInput.value), askedAt, drawn: 0,
                   refused: [], hints: []};
    const started = () => {
      if (making) {
        making.cancelled = true;
      }
      clearGallery();
      setState('busy');
      busy(true);
      announce(sources.length === 1 ? 'Drawing ' + sources[0].name + '\u2026' :
                                      'Drawing ' + sources.length + ' files\u2026');
    };
    try {
      const ended = await runs.drawAll(sources, tally.args, chosenColours(), {
        started, found: (file) => showFound(file, tally), progress: showProgress,
      });
      if (ended === 'replaced') {
        return;
      }
      sayHowItEnded(ended, tally);
      if (ended === 'done') {
        showSummary(tally.refused);
        showVersionFix(tally.hints);
        if (!(await makeDownloads())) {
          return;
        }
      }
      setState(finalState);
    } catch (failure) {
      if (failure instanceof Cancelled) {
        return;
      }
      showFailure(failure);
    }
    document.body.dataset.renders = String(++renders);
  }

  // Takes a new pick, drop or paste: it replaces the files held before.
  function take(sources, askedAt) {
    if (sources.length === 0) {
      return;
    }
    held = sources;
    heldLine.textContent = sources.length === 1 ? sources[0].name :
        sources.length + ' files: ' + sources.slice(0, 3).map((s) => s.name).join(', ') +
            (sources.length > 3 ? ', \u2026' : '');
    drawButton.textContent = 'Draw again';
    drawAll(held, askedAt);
  }

  function cancel() {
    if (runs.cancel()) {
      making = null;
    }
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

  sampleButton.addEventListener('click', () => {
    const askedAt = performance.now();
    fetch(SAMPLE_URL).then((response) => {
      if (!response.ok) {
        throw new Error(SAMPLE_URL + ': HTTP ' + response.status);
      }
      return response.arrayBuffer();
    }).then((bytes) => take([{name: 'sample.bin', file: null, handle: null, bytes}], askedAt),
            (failure) => announce('The sample could not be loaded: ' + failure.message));
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (held.length > 0) {
      drawAll(held, performance.now());
    } else {
      fileInput.focus();
    }
  });

  cancelButton.addEventListener('click', cancel);

  // R draws again, except while typing; Esc ends a draw.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && runs.running) {
      event.preventDefault();
      cancel();
      return;
    }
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
    if (runs.running) {
      return;
    }
    setState('busy');
    makeDownloads().then((done) => {
      if (done) {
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

  copyButton.addEventListener('click', () => copyPicture(selected));

  // The files of a dropped folder, and of the folders in it, in name order.
  function folderFiles(entry) {
    if (entry.isFile) {
      return new Promise((resolve) => entry.file((file) => resolve([file]), () => resolve([])));
    }
    const reader = entry.createReader();
    const entries = [];
    return new Promise((resolve) => {
      // A folder's entries come in batches until one comes empty.
      const more = () => reader.readEntries((batch) => {
        if (batch.length === 0) {
          entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
          Promise.all(entries.map(folderFiles)).then((lists) => resolve(lists.flat()));
        } else {
          entries.push(...batch);
          more();
        }
      }, () => resolve([]));
      more();
    });
  }

  // Files dropped anywhere on the page. Where the browser gives handles to
  // dropped files, they are kept, as for a pick; a folder gives its files.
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
    // The entries and handles must be asked for while the drop event lasts.
    const items = Array.from(transfer.items).filter((item) => item.kind === 'file');
    const entries = items.map((item) =>
      typeof item.webkitGetAsEntry === 'function' ? item.webkitGetAsEntry() : null);
    const handles = items.map((item) => typeof item.getAsFileSystemHandle === 'function' ?
                                  item.getAsFileSystemHandle().catch(() => null) :
                                  Promise.resolve(null));
    Promise.all(handles).then((found) => Promise.all(files.map((file, i) => {
      if (entries[i] && entries[i].isDirectory) {
        return folderFiles(entries[i]).then((inside) =>
          inside.map((one) => ({name: one.name, file: one, handle: null})));
      }
      const handle = found[i] && found[i].kind === 'file' ? found[i] : null;
      return [{name: file.name, file, handle}];
    }))).then((lists) => take(lists.flat(), askedAt));
  });

  // Files pasted (Ctrl+V of files copied in the file manager), except into
  // the switches' field.
  document.addEventListener('paste', (event) => {
    const files = event.clipboardData ? Array.from(event.clipboardData.files) : [];
    if (files.length === 0) {
      return;
    }
    event.preventDefault();
    take(files.map((file) => ({name: file.name, file, handle: null})), performance.now());
  });

  // The installed page opens the files the system hands it.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer((launch) => {
      const handles = (launch.files || []).filter((handle) => handle.kind === 'file');
      take(handles.map((handle) => ({name: handle.name, file: null, handle})),
           performance.now());
    });
  }

  // ---- Start -----------------------------------------------------------------------

  setState('loading');
  document.body.dataset.renders = '0';
  compiled.then(
      () => {
        performance.mark('quorvex-ready');
        performance.measure('quorvex-load-and-compile', {start: 0, end: 'quorvex-ready'});
        if (document.body.dataset.state === 'loading') {
          setState('ready');
          announce('Ready: pick, drop or paste files, or try the sample.');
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
