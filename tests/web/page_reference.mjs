// The page tests' settings and their reference: the command line every
// page test takes (page_harness.mjs tells it), the work folder, the
// project's files, and the native quorvex's report, bitmap and data for a
// file, run as the page runs it.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');

function parseArguments(argv) {
  const options = {browser: 'chromium'};
  for (let i = 0; i < argv.length; ++i) {
    const word = argv[i];
    if (!word.startsWith('--')) {
      console.error('page tests: unknown argument ' + word);
      process.exit(2);
    }
    options[word.slice(2)] = argv[++i];
  }
  for (const needed of ['site', 'native', 'modules']) {
    if (!options[needed]) {
      console.error('page tests: --' + needed + ' is required');
      process.exit(2);
    }
  }
  if (!['chromium', 'firefox'].includes(options.browser)) {
    console.error('page tests: --browser takes chromium or firefox');
    process.exit(2);
  }
  for (const name of ['site', 'native', 'modules', 'executable']) {
    if (options[name] && options[name].includes('/')) {
      options[name] = path.resolve(options[name]);
    }
  }
  return options;
}

export const options = parseArguments(process.argv.slice(2));
export const BROWSER = options.browser;

export const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-page-'));
export const SAMPLE = path.join(root, 'samples', 'sample.bin');
export const FIXTURES = path.join(root, 'tests', 'fixtures', 'vice');
export const FAN_FIXTURES = path.join(root, 'tests', 'fixtures', 'fan');
export const MiB = 1024 * 1024;

// ---- The reference ---------------------------------------------------------------

// Runs the native quorvex on a copy of the file named `name` in a folder
// "input" of its own, as the page runs it. Returns its status, its report
// with the folder's path cut down to the page's "/input/...", and its bitmap.
// The page shows both streams as one report: standard error's lines (the
// version hint) come after standard output's.
let nativeRuns = 0;
export function nativeRun(source, name, switches, outputName) {
  const base = path.join(work, 'native' + ++nativeRuns);
  fs.mkdirSync(path.join(base, 'input'), {recursive: true});
  fs.mkdirSync(path.join(base, 'output'));
  const input = path.join(base, 'input', name);
  fs.copyFileSync(source, input);
  const output = path.join(base, 'output', outputName || 'out.bmp');
  const run = spawnSync(options.native, [...switches, input, output],
                        {cwd: path.join(base, 'input'), encoding: 'latin1'});
  const status = run.status;
  const result = {
    status: status,
    report: (run.stdout + run.stderr).split(base).join(''),
    bmp: status === 0 ? fs.readFileSync(output) : null,
  };
  fs.rmSync(base, {recursive: true, force: true});
  return result;
}

// Whether the reference makes the cave's data (.txt, .json, .bd) from the
// output's name, as the page then offers them; a quorvex without them
// writes its bitmap whatever the name.
function referenceMakesData() {
  const output = path.join(work, 'probe.txt');
  const run = spawnSync(options.native, [SAMPLE, output], {encoding: 'latin1'});
  const made = run.status === 0 && fs.existsSync(output) &&
      fs.readFileSync(output).subarray(0, 2).toString('latin1') !== 'BM';
  fs.rmSync(output, {force: true});
  return made;
}
export const DATA_EXTENSIONS = referenceMakesData() ? ['txt', 'json', 'bd'] : [];

// Whether the reference's text map of `source` found the game's cave table,
// as the page's worker asks before the companion makes the whole game's
// downloads (its "Cave:" line says "No cave table" where there is none).
const tables = new Map();
export function holdsCaveTable(source) {
  if (!tables.has(source)) {
    const output = path.join(work, 'table-probe.txt');
    const run = spawnSync(options.native, [source, output], {encoding: 'latin1'});
    tables.set(source, run.status === 0 && fs.existsSync(output) &&
                           fs.readFileSync(output, 'latin1').includes('\nCave: ') &&
                           !/^Cave: not named \(No cave table/m.test(fs.readFileSync(output,
                                                                                 'latin1')));
    fs.rmSync(output, {force: true});
  }
  return tables.get(source);
}

// The download links of a drawn file's card, by its stem: source, the file
// it was drawn from (the sample, or a file that starts with it, by
// default), whose cave table adds the companion's.
export function pictureLinks(stem, source = SAMPLE) {
  const game = holdsCaveTable(source) ? [stem + '-game.bd', stem + '-caves.json'] : [];
  return ['bmp', 'png', ...DATA_EXTENSIONS].map((extension) => stem + '.' + extension)
      .concat(game).join(' ');
}

// A file in the work folder: `name` with the given bytes.
export function workFile(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

export function gunzipFixture(name, as) {
  return workFile(as, zlib.gunzipSync(fs.readFileSync(path.join(FIXTURES, name))));
}

// The sample before it held a cave table: the dump whose picture the
// emulators' files in tests/fixtures give (tests/fixtures/earlier-sample).
export function earlierSample() {
  return workFile('earlier-sample.bin', zlib.gunzipSync(fs.readFileSync(
    path.join(root, 'tests', 'fixtures', 'earlier-sample', 'sample.bin.gz'))));
}

// A sparse file of `length` bytes that starts with the sample: quorvex draws
// the sample's picture from it.
export function largeDump(name, length) {
  const file = path.join(work, name);
  fs.copyFileSync(SAMPLE, file);
  fs.truncateSync(file, length);
  return file;
}
