#!/usr/bin/env node
// The page's table of refusals (web/refusals.js) against the program: every
// refusal text in quorvex's C++ sources (a string literal that starts with
// "!") has its row and sentence, and every row is a text the program can
// still print. Then the sentences that depend on the run (the file's size,
// the switches) for the cases that tell them apart.
//
//   node test_refusals.mjs SOURCE_ROOT
//
// A node:test file: exits 0 when every case holds.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const root = path.resolve(process.argv[2] || '.');
const {REFUSALS, refusalOf, plainWords, versionHint, withVersion} =
    await import(pathToFileURL(path.join(root, 'web', 'refusals.js')).href);

// Folders that hold no part of the quorvex program.
const NOT_THE_PROGRAM = new Set(['tests', 'fuzz', 'tools', 'samples', 'web', 'bench', 'doc',
                                 'cmake', 'build', 'node_modules', '.git', '.ci']);

function sourceFiles(folder, top) {
  const found = [];
  for (const entry of fs.readdirSync(folder, {withFileTypes: true})) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      if (!(top && NOT_THE_PROGRAM.has(entry.name)) && !entry.name.startsWith('.')) {
        found.push(...sourceFiles(full, false));
      }
    } else if (/\.(cpp|h|inc)$/.test(entry.name)) {
      found.push(full);
    }
  }
  return found;
}

// A line's string literals, outside its comments (// to the end of the
// line; the sources use no /* */ inside code).
function stringsOf(line) {
  const strings = [];
  let text = null;
  for (let at = 0; at < line.length; ++at) {
    const c = line[at];
    if (text === null) {
      if (c === '/' && line[at + 1] === '/') {
        break;
      }
      if (c === '"') {
        text = '';
      } else if (c === "'") {
        // a character literal, as '"' or '\\''
        at = line.indexOf("'", at + (line[at + 1] === '\\' ? 3 : 2));
        if (at < 0) {
          break;
        }
      }
    } else if (c === '\\') {
      text += line[++at] || '';
    } else if (c === '"') {
      strings.push(text);
      text = null;
    } else {
      text += c;
    }
  }
  return strings;
}

// The string literals that start with "!", with where they are.
function refusalLiterals() {
  const literals = [];
  for (const file of sourceFiles(root, true)) {
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    lines.forEach((line, index) => {
      for (const text of stringsOf(line)) {
        if (text.startsWith('!')) {
          literals.push({text, where: path.relative(root, file) + ':' + (index + 1)});
        }
      }
    });
  }
  return literals;
}

test('every refusal text of the program has its row, every row is a text it prints', () => {
  const literals = refusalLiterals();
  assert.ok(literals.length > 0, 'no refusal texts found under ' + root);
  const keys = new Set(REFUSALS.map((row) => row.text));
  const missing = literals.filter(({text}) => !keys.has(text))
                      .map(({text, where}) => where + ': ' + JSON.stringify(text));
  assert.deepEqual(missing, [], 'refusal texts with no row in web/refusals.js');
  const printed = new Set(literals.map((literal) => literal.text));
  const stale = REFUSALS.filter((row) => !printed.has(row.text)).map((row) => row.text);
  assert.deepEqual(stale, [], 'rows of web/refusals.js that are no text of the program\'s');
});

// [report lines, switches, file size, the sentence expected (a pattern)]
const CASES = [
  [['!Buffered colour info not in mapping!'], [], 1000,
   /^The file is too short for a C64 memory dump: it holds 1,000 bytes, a whole dump 65,536\.$/],
  // A compressed file: the size that counts is what it unpacked to.
  [['Reading gzip-compressed memory dump: RAM at offset $0 of 5000 unpacked bytes',
    '!Buffered colour info not in mapping!'], [], 5023, /holds 5,000 bytes/],
  [['!Expanded cave not in mapping!'], ['/x:ff00'], 65536, /^The cave is not where the switches/],
  [['!Origin is beyond the end of the input file!'], ['/o:20000'], 65536, /65,536 bytes\.$/],
  [['!Parsing error (\'cave.bin\')!'], ['cave.bin'], 65536, /^\u201ccave\.bin\u201d is not a switch/],
  [['!Must specify both an input and output file!'], [], 65536, /^quorvex printed how to use it/],
  [['!Bad address in /x option!'], ['/x:zz'], 65536, /hexadecimal number/],
  [['!Input file is a VICE snapshot that cannot be read: no C64 memory module!'], [], 700,
   /^This VICE snapshot cannot be read/],
  [['!Input file is empty!'], [], 0, /^The file is empty/],
  [['!Out of memory!'], [], 65536, /2 GiB/],
  [['!Lattice not in mapping!'], ['/l:fff0'], 65536, /lattice\) lies beyond the file\u2019s 65,536 bytes/],
  [['Creating bitmap...', '!Element code $3f at column 12, row 5 is not one the game uses: no ' +
    'cave file made!'], [], 65536, /^A tile \(column 12, row 5, code \$3f\) holds a code/],
  [['!', 'cannot open /output/x.bmp!'], [], 65536, /^The page could not hand the file/],
  [['Opened input file : "x"', 'no refusal here'], [], 65536, /its report says why/],
];
test('the plain sentence of a refusal, by the run\'s size and switches', () => {
  for (const [lines, args, size, expected] of CASES) {
    const said = plainWords({lines, args, size});
    assert.match(said, expected, JSON.stringify(lines) + ' ' + args.join(' '));
  }
});

test('a row whose text is whole matches the whole line, another the start', () => {
  assert.equal(refusalOf('!Bad input address! and more'), null);
  assert.equal(refusalOf('!Input file is empty!').text, '!Input file is empty!');
});

test('the version hint, and the switches it gives', () => {
  const hint = versionHint(['Creating bitmap...', 'Bitmap created successfully.',
                            'quorvex: hint: this looks like a BoulderDash 1 dump; try /v:1']);
  assert.deepEqual(hint && {version: hint.version, switch: hint.switch},
                   {version: '1', switch: '/v:1'});
  assert.equal(versionHint(['Bitmap created successfully.']), null);
  assert.deepEqual(withVersion(['/x:4003', '/v:2', '/V:2'], '/v:1'), ['/x:4003', '/v:1']);
});
