// The ways a file arrives: picked with the file input (through the
// browser's file handles where it has them), the bundled sample, dropped
// anywhere on the page (folders too), pasted, or handed over by the system
// to the installed page. Each hands its sources ({name, file, handle, bytes,
// folder}: folder the path of the folders it is in, where known)
// and the moment they were asked for to take(sources, askedAt).

import {announce, elements} from './elements.js';

const {fileInput, sampleButton, veil} = elements;
const SAMPLE_URL = 'sample.bin';

// The folder a dropped entry is in ("caves/level 1" for
// /caves/level 1/cave.vsf).
const folderOf = (entry) => (entry.fullPath || '').replace(/^\/+/, '').replace(/\/?[^/]*$/, '');

// The files of a dropped folder, and of the folders in it, in name order:
// each {file, folder}.
function folderFiles(entry) {
  if (entry.isFile) {
    return new Promise((resolve) => entry.file(
        (file) => resolve([{file, folder: folderOf(entry)}]), () => resolve([])));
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

function listenForPicks(take) {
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
    // A folder picked whole names where each file is in it.
    take(files.map((file) => ({name: file.name, file, handle: null,
                               folder: (file.webkitRelativePath || '').replace(/\/?[^/]*$/, '')})),
         askedAt);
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
}

// Files dropped anywhere on the page. Where the browser gives handles to
// dropped files, they are kept, as for a pick; a folder gives its files.
function listenForDrops(take) {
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
          inside.map(({file: one, folder}) => ({name: one.name, folder, file: one,
                                                handle: null})));
      }
      const handle = found[i] && found[i].kind === 'file' ? found[i] : null;
      return [{name: file.name, file, handle}];
    }))).then((lists) => take(lists.flat(), askedAt));
  });
}

// Files pasted (Ctrl+V of files copied in the file manager), except into
// the switches' field; and the files the system opens the installed page
// with.
function listenForPastesAndLaunches(take) {
  document.addEventListener('paste', (event) => {
    const files = event.clipboardData ? Array.from(event.clipboardData.files) : [];
    if (files.length === 0) {
      return;
    }
    event.preventDefault();
    take(files.map((file) => ({name: file.name, file, handle: null})), performance.now());
  });

  if ('launchQueue' in window) {
    window.launchQueue.setConsumer((launch) => {
      const handles = (launch.files || []).filter((handle) => handle.kind === 'file');
      take(handles.map((handle) => ({name: handle.name, file: null, handle})),
           performance.now());
    });
  }
}

export function listenForFiles(take) {
  listenForPicks(take);
  listenForDrops(take);
  listenForPastesAndLaunches(take);
}
