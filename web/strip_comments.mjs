#!/usr/bin/env node
// Copies one of the page's own files into the site without its comments,
// which only its readers in the sources need: in a .js file the lines that
// are nothing but a // comment, in a .css file every /* */ comment. Every
// other byte stays as it is.
//
//   node strip_comments.mjs INPUT OUTPUT

import fs from 'node:fs';

const [input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node strip_comments.mjs INPUT OUTPUT');
  process.exit(2);
}
let text = fs.readFileSync(input, 'utf8');
if (input.endsWith('.js')) {
  text = text.split('\n').filter((line) => !/^\s*\/\//.test(line)).join('\n');
} else if (input.endsWith('.css')) {
  text = text.replace(/\/\*[\s\S]*?\*\/\n?/g, '');
}
fs.writeFileSync(output, text);
