// The page's front end. A picked or dropped file is read in the browser and
// handed, with the switches typed into the field, to a fresh instance of
// quorvex compiled to WebAssembly, which writes the bitmap into its own
// in-memory file system. Nothing is sent anywhere: the only requests are for
// the page's own files.
'use strict';

(function () {
  // quorvex itself: it also reads a VICE snapshot's RAM when no /o switch
  // says where the dump starts.
  const PROGRAM_URL = 'quorvex.wasm';

  const form = document.getElementById('run');
  const fileInput = document.getElementById('dump');
  const switchesInput = document.getElementById('switches');
  const outcome = document.getElementById('outcome');
  const commandLine = document.getElementById('command');
  const report = document.getElementById('report');
  const result = document.getElementById('result');
  const canvas = document.getElementById('picture');
  const downloads = document.getElementById('downloads');
  const status = document.getElementById('status');
  const veil = document.getElementById('drop-veil');

  let current = null;  // the file drawn last: {name, bytes}
  let objectUrls = [];
  let queue = Promise.resolve();
  let renders = 0;

  // ---- The compiled programs ---------------------------------------------------

  // Compiles a .wasm file once; every run instantiates the compiled module
  // anew. A server that does not send application/wasm (older ones) makes
  // streaming compilation refuse, so the bytes are then compiled whole.
  function compile(url) {
    const bytes = () => fetch(url).then((response) => {
      if (!response.ok) {
        throw new Error(url + ': HTTP ' + response.status);
      }
      return response.arrayBuffer();
    }).then((buffer) => WebAssembly.compile(buffer));
    if (typeof WebAssembly.compileStreaming !== 'function') {
      return bytes();
    }
    return WebAssembly.compileStreaming(fetch(url)).catch(bytes);
  }

  const compiled = {};
  function program(url) {
    if (!compiled[url]) {
      compiled[url] = compile(url);
    }
    return compiled[url];
  }

  // Runs one program to its end in a fresh instance: the input file is
  // written into the instance's own file system first, its output file (if
  // any) read back after. Resolves to {status, lines, output}.
  async function runProgram(factory, url, args, inputPath, inputBytes, outputPath) {
    const module = await program(url);
    const lines = [];
    const instance = await factory({
      noInitialRun: true,
      print: (text) => lines.push(text),
      printErr: (text) => lines.push(text),
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((made) => receive(made, module));
        return {};
      },
    });
    const fs = instance.FS;
    fs.mkdirTree(dirname(inputPath));
    fs.writeFile(inputPath, inputBytes);
    if (outputPath) {
      fs.mkdirTree(dirname(outputPath));
    }
    fs.chdir(dirname(inputPath));
    let code;
    try {
      code = instance.callMain(args);
    } catch (failure) {
      // The run-time ends a program that calls exit() with an exception of
      // its own that carries the status.
      if (failure && typeof failure.status === 'number') {
        code = failure.status;
      } else {
        throw failure;
      }
    }
    let output = null;
    if (code === 0 && outputPath && fs.analyzePath(outputPath).exists) {
      output = fs.readFile(outputPath);
    }
    return {status: code, lines: lines, output: output};
  }

  function dirname(path) {
    return path.slice(0, path.lastIndexOf('/')) || '/';
  }

  // ---- Names -------------------------------------------------------------------

  // The switches as the command line would split them.
  function splitSwitches(text) {
    return text.split(/\s+/).filter((word) => word.length > 0);
  }

  // cave.vsf gives cave.bmp; a name without an extension keeps its name.
  function pictureName(inputName, extension) {
    const dot = inputName.lastIndexOf('.');
    const stem = dot > 0 ? inputName.slice(0, dot) : inputName;
    return (stem || 'cave') + '.' + extension;
  }

  // The input's name inside the program's file system: the file's own name,
  // without characters that would make it a path.
  function inputFileName(name) {
    const clean = name.replace(/[/\\\0]/g, '_');
    return clean === '' || clean === '.' || clean === '..' ? 'dump' : clean;
  }

  // ---- The picture -------------------------------------------------------------

  // Decodes the program's bitmap (4 bits per pixel, palette of 16, top-down or
  // bottom-up) into the canvas's pixels.
  function drawBitmap(bmp) {
    const view = new DataView(bmp.buffer, bmp.byteOffset, bmp.byteLength);
    if (bmp.length < 54 || view.getUint16(0, true) !== 0x4d42) {
      throw new Error('the program wrote no bitmap');
    }
    const pixelOffset = view.getUint32(10, true);
    const headerSize = view.getUint32(14, true);
    const width = view.getInt32(18, true);
    const rawHeight = view.getInt32(22, true);
    const bits = view.getUint16(28, true);
    if (bits !== 4 || width <= 0 || rawHeight === 0) {
      throw new Error('unexpected bitmap layout');
    }
    const height = Math.abs(rawHeight);
    const paletteAt = 14 + headerSize;
    const palette = [];
    for (let i = 0; i < 16; ++i) {
      const at = paletteAt + 4 * i;
      palette.push([bmp[at + 2], bmp[at + 1], bmp[at]]);
    }
    const stride = Math.ceil(width / 8) * 4;
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const image = context.createImageData(width, height);
    const rgba = image.data;
    for (let y = 0; y < height; ++y) {
      const row = pixelOffset + stride * (rawHeight < 0 ? y : height - 1 - y);
      for (let x = 0; x < width; ++x) {
        const byte = bmp[row + (x >> 1)];
        const colour = palette[x & 1 ? byte & 15 : byte >> 4];
        const at = 4 * (y * width + x);
        rgba[at] = colour[0];
        rgba[at + 1] = colour[1];
        rgba[at + 2] = colour[2];
        rgba[at + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
  }

  function pngOfCanvas() {
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no PNG'))), 'image/png');
    });
  }

  function downloadLink(blob, name, text) {
    const url = URL.createObjectURL(blob);
    objectUrls.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = text + ' (' + name + ')';
    return link;
  }

  function clearResult() {
    downloads.replaceChildren();
    for (const url of objectUrls) {
      URL.revokeObjectURL(url);
    }
    objectUrls = [];
    result.hidden = true;
  }

  // ---- A render ----------------------------------------------------------------

  // title: the heading over the report; a refusal's (or a failure's)
  // report is framed as an error.
  function showReport(command, lines, refused, title) {
    outcome.hidden = false;
    commandLine.textContent = command;
    report.textContent = lines.map((line) => line + '\n').join('');
    report.classList.toggle('refused', refused);
    outcome.classList.toggle('refused', refused);
    document.getElementById('outcome-title').textContent =
      title || (refused ? 'Refused' : 'Report');
  }

  async function render(file, askedAt) {
    clearResult();
    const args = splitSwitches(switchesInput.value);
    const inputPath = '/input/' + inputFileName(file.name);
    const bmpName = pictureName(file.name, 'bmp');
    const outputPath = '/output/' + bmpName;
    const argv = args.concat([inputPath, outputPath]);
    const started = performance.now();
    const run = await runProgram(createQuorvex, PROGRAM_URL, argv, inputPath, file.bytes,
                                 outputPath);
    performance.measure('quorvex-run', {start: started, end: performance.now()});
    const refused = run.status !== 0 || run.output === null;
    showReport(['quorvex'].concat(args, [file.name, bmpName]).join(' '), run.lines, refused,
               refused ? 'Refused: quorvex ended with status ' + run.status : 'Report');
    if (refused) {
      return false;
    }
    drawBitmap(run.output);
    result.hidden = false;
    // The picture is on the screen with the next frame.
    requestAnimationFrame(() => {
      performance.measure('quorvex-pick-to-picture', {start: askedAt, end: performance.now()});
    });
    const png = await pngOfCanvas();
    downloads.append(
      downloadLink(new Blob([run.output], {type: 'image/bmp'}), bmpName, 'Download the BMP'),
      ' ',
      downloadLink(png, pictureName(file.name, 'png'), 'Download a PNG'));
    return true;
  }

  // Renders one after another, in the order asked for. askedAt: when the
  // file was picked or dropped, or the switches entered.
  function schedule(file, askedAt) {
    current = file;
    document.body.dataset.state = 'busy';
    status.textContent = 'Drawing ' + file.name + '\u2026';
    queue = queue.then(() => render(file, askedAt)).then(
      (drawn) => {
        status.textContent = drawn ? 'Drew ' + file.name + '.' : file.name + ' was refused.';
        document.body.dataset.state = drawn ? 'drawn' : 'refused';
      },
      (failure) => {
        clearResult();
        showReport('', [String(failure && failure.message ? failure.message : failure)], true,
                   'The page failed');
        status.textContent = 'The page failed.';
        document.body.dataset.state = 'failed';
      }).then(() => {
      document.body.dataset.renders = String(++renders);
    });
    return queue;
  }

  async function take(picked) {
    const askedAt = performance.now();
    if (!picked) {
      return;
    }
    let buffer;
    try {
      buffer = await picked.arrayBuffer();
    } catch (failure) {
      clearResult();
      showReport('', ['The browser could not read "' + picked.name + '": ' + failure.message],
                 true, 'The file could not be read');
      return;
    }
    schedule({name: picked.name, bytes: new Uint8Array(buffer)}, askedAt);
  }

  // ---- Input -------------------------------------------------------------------

  fileInput.addEventListener('change', () => {
    take(fileInput.files[0]);
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (current) {
      schedule(current, performance.now());
    } else {
      fileInput.focus();
    }
  });

  // A file dropped anywhere on the page.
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
    const dropped = event.dataTransfer && event.dataTransfer.files[0];
    if (dropped) {
      take(dropped);
    }
  });

  // ---- Start -------------------------------------------------------------------

  document.body.dataset.state = 'loading';
  document.body.dataset.renders = '0';
  program(PROGRAM_URL).then(
    () => {
      performance.mark('quorvex-ready');
      performance.measure('quorvex-load-and-compile', {start: 0, end: 'quorvex-ready'});
      if (document.body.dataset.state === 'loading') {
        document.body.dataset.state = 'ready';
        status.textContent = 'Ready: pick or drop a file.';
      }
    },
    (failure) => {
      document.body.dataset.state = 'failed';
      status.textContent = 'The program could not be loaded: ' + failure.message;
    });
})();
