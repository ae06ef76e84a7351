// A page opened from file:// may not start workers, fetch its program or
// even load its own modules: this one plain script (which a browser runs
// from a file too) says so, and how to serve the page, instead of leaving
// the page to fail on the way.
'use strict';

if (location.protocol === 'file:') {
  document.body.dataset.state = 'failed';
  const status = document.getElementById('status');
  status.textContent = 'This page must be served, not opened as a file.';
  const how = document.createElement('p');
  how.className = 'served';
  how.textContent = 'Browsers do not let a page opened from a file run its program. Serve the ' +
      'folder that holds index.html, for example with "python3 -m http.server -b 127.0.0.1 ' +
      '-d site 8000" in the folder above it, and open http://127.0.0.1:8000/.';
  status.after(how);
  document.getElementById('run').hidden = true;
}
