#!/usr/bin/env node
// Writes the site's service worker from its template: the list of the
// site's other files, and a version that is a digest of their names and
// bytes, so that each build with other files has a cache of its own.
//
//   node make_service_worker.mjs SITE TEMPLATE OUTPUT FILE...

import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [site, template, output, ...listed] = process.argv.slice(2);
if (listed.length === 0) {
  console.error('usage: node make_service_worker.mjs SITE TEMPLATE OUTPUT FILE...');
  process.exit(2);
}
const files = [...listed].sort();
const digest = crypto.createHash('sha256');
for (const name of files) {
  digest.update(name + '\0');
  digest.update(fs.readFileSync(path.join(site, name)));
}
const text = fs.readFileSync(template, 'utf8')
                 .replace('@VERSION@', digest.digest('hex').slice(0, 16))
                 .replace('@FILES@', JSON.stringify(files));
fs.writeFileSync(output, text);
