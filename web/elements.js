// The page's elements, found once by their ids, and the two things every
// part of the page says through them: the page's state (for its style and
// its tests) and the one short line of the live region.

const $ = (id) => document.getElementById(id);

export const elements = {
  form: $('run'),
  fileInput: $('dump'),
  heldLine: $('held'),
  sampleButton: $('sample'),
  switchesInput: $('switches'),
  scaleSelect: $('scale'),
  paletteSelect: $('palette'),
  drawButton: $('draw'),
  cancelButton: $('cancel'),
  cancelHint: $('cancel-hint'),
  copyButton: $('copy'),
  status: $('status'),
  progress: $('progress'),
  versionFix: $('version-fix'),
  versionButton: $('redraw-version'),
  summary: $('summary'),
  zipLine: $('zip'),
  gallery: $('gallery'),
  cardTemplate: $('card-template'),
  veil: $('drop-veil'),
};

export function setState(state) {
  document.body.dataset.state = state;
}

// The live region says one short line at a time.
export function announce(line) {
  elements.status.textContent = line;
}
