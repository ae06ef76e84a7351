// The page's front end: the controls, and a draw from the files' arrival to
// their downloads. Files picked, dropped (folders too), pasted or opened
// with the installed page (arrivals.js) go, with the switches typed into the
// field, to the run of the files (runs.js), which draws them with quorvex in
// the page's worker. Each file gets a card (cards.js) as the draw's tally
// finds it (tally.js), then its downloads (downloads.js); several files are
// a grid, with one zip of them all. Nothing is sent anywhere: the only
// requests are for the site's own files.
//
// A page opened from file:// runs no module: served.js says how to serve it.

import {listenForFiles} from './arrivals.js';
import {cards, clearGallery, copySelected, paint} from './cards.js';
import {forgetMaking, makeDownloads, stopMaking} from './downloads.js';
import {announce, elements, setState} from './elements.js';
import {Cancelled, Runs} from './runs.js';
import {chosenColours, keepSettings, loadSettings} from './settings.js';
import {busy, focusResult, newTally, sayHowItEnded, showFailure, showFound, showProgress,
        showSummary, showVersionFix} from './tally.js';

const {form, fileInput, heldLine, scaleSelect, paletteSelect, drawButton, cancelButton,
       copyButton} = elements;

const PROGRAM_URL = 'quorvex.wasm';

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

let runs = null;      // the run of the files, once the page has started
let renders = 0;
let held = [];        // the latest pick's sources: {name, file, handle, bytes}
let finalState = '';  // how the latest draw ended

// Draws every source, each into a card of its own. askedAt: when the
// files were picked, dropped or pasted, or the draw asked for.
async function drawAll(sources, askedAt) {
  const tally = newTally(sources, askedAt);
  const started = () => {
    stopMaking();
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
    finalState = sayHowItEnded(ended, tally);
    if (ended === 'done') {
      showSummary(tally.refused);
      showVersionFix(tally.hints, () => drawAll(held, performance.now()));
      focusResult();
      if (!(await makeDownloads(runs))) {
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
    forgetMaking();
  }
}

// Another scale or palette: every drawn card painted again, and its
// downloads made again once no draw is running.
function restyle() {
  keepSettings();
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
  makeDownloads(runs).then((done) => {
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

// ---- Start -----------------------------------------------------------------------

// The controls at work, the program compiled and the offline copy kept.
function start() {
  loadSettings();
  const compiled = compile(PROGRAM_URL);
  runs = new Runs(compiled);
  listenForFiles(take);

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

  scaleSelect.addEventListener('change', restyle);
  paletteSelect.addEventListener('change', restyle);
  copyButton.addEventListener('click', copySelected);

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
}

if (location.protocol !== 'file:') {
  start();
}
