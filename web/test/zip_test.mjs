// SPDX-License-Identifier: MIT
// The site's release artefact: every file of the site under one folder, the
// same bytes as the site's, each entry of mode 0644 stamped 1980-01-01
// 00:00 (as unzip and zipinfo read it), and the same zip again from copies
// of the files with other times and modes.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {parseArgs, scratchDir} from './support.mjs';

const options = parseArgs(process.argv.slice(2));
if (!options.zip) throw new Error('--zip FILE is needed');
const SKIP = 77;
for (const tool of ['unzip', 'zipinfo']) {
  if (spawnSync(tool, ['-h']).error) {
    console.log(`zip test skipped: no ${tool}`);
    process.exit(SKIP);
  }
}

const folder = path.basename(options.zip, '.zip');
assert.match(folder, /^fdpreserve-web-\d+\.\d+\.\d+$/);
const listing = spawnSync('zipinfo', ['-l', options.zip], {encoding: 'utf8'});
assert.equal(listing.status, 0, listing.stderr);
const entries = listing.stdout.split('\n').filter((line) => /^[-d]/.test(line));
const names = entries.map((line) => line.split(/\s+/).at(-1));
const expected = ['index.html', 'app.js', 'checker.js', 'fdp_call.js', 'worker.js', 'style.css', 'fdpreserve.js',
  'inline_worker.js', 'NOTICE.txt'];
assert.deepEqual(names, expected.map((name) => `${folder}/${name}`), 'the entries, in their order');
for (const line of entries) {
  assert.match(line, /^-rw-r--r-- /, `mode: ${line}`);
  assert.match(line, / 80-Jan-01 00:00 /, `time: ${line}`);
}

// Unpacked by unzip, each file is the site's own.
const unpacked = path.join(scratchDir(), 'unpacked');
const unzip = spawnSync('unzip', ['-q', options.zip, '-d', unpacked], {encoding: 'utf8'});
assert.equal(unzip.status, 0, unzip.stderr);
for (const name of expected) {
  assert.ok(fs.readFileSync(path.join(unpacked, folder, name)).equals(fs.readFileSync(path.join(options.site, name))),
    `${name}: the zip's bytes differ from the site's`);
}

// Made again from copies with another time and mode: the same bytes.
const copies = path.join(scratchDir(), 'copies');
fs.mkdirSync(copies);
for (const name of expected) {
  const copy = path.join(copies, name);
  fs.copyFileSync(path.join(options.site, name), copy);
  fs.chmodSync(copy, 0o600);
  fs.utimesSync(copy, new Date('2031-05-06T07:08:09Z'), new Date('2031-05-06T07:08:09Z'));
}
const again = path.join(scratchDir(), 'again.zip');
const zipScript = path.join(options.source, 'web/site_zip.mjs');
const made = spawnSync(process.execPath, [zipScript, again, folder, copies, ...expected], {encoding: 'utf8'});
assert.equal(made.status, 0, made.stderr);
assert.ok(fs.readFileSync(again).equals(fs.readFileSync(options.zip)), 'the zip is not reproducible');
console.log(`zip test: ${options.zip}, ${expected.length} entries, reproducible`);
