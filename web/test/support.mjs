// SPDX-License-Identifier: MIT
// What the node test and the browser test share: the command line, the
// fixtures, the native tools they are held to, the module, and generated
// designs.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';

export function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const needed of ['site', 'native', 'source']) {
    if (!options[needed]) throw new Error(`--${needed} DIR is needed`);
  }
  return options;
}

// Every example and every test input, in name order.
export function fixtures(source) {
  const list = [];
  for (const [dir, suffix] of [['examples', '.txt'], ['tests/data', '.in']]) {
    const full = path.join(source, dir);
    for (const name of fs.readdirSync(full).filter((n) => n.endsWith(suffix)).sort()) {
      list.push({label: `${dir}/${name}`, path: path.join(full, name), dir: full, name});
    }
  }
  if (list.length === 0) throw new Error(`no fixtures under ${source}`);
  return list;
}

export function nativeTools(native) {
  // fdpreserve-explain stays in its project's folder, beside its catalogs.
  const places = [path.join(native, 'bin'), path.join(native, 'fdpreserve')];
  const tool = (name) => places.map((place) => path.join(place, name)).find((file) => fs.existsSync(file)) ?? null;
  const bin = places[0];
  const tools = {fdpreserve: tool('fdpreserve'), explain: tool('fdpreserve-explain'), page: tool('fdpreserve_page_native')};
  if (!tools.fdpreserve || !tools.page) throw new Error(`the native tools are not built in ${bin}`);
  return tools;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fdpreserve-web-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));
export function scratchDir() {
  return scratch;
}

let scratchCount = 0;
// Writes bytes to a fresh file in the scratch folder and returns its path.
export function scratchFile(bytes, name = `input-${++scratchCount}.txt`) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// fdpreserve's output for the file `input`.
export function nativeOutput(tools, input) {
  const output = path.join(scratch, 'native.out');
  const run = spawnSync(tools.fdpreserve, [input, output], {encoding: 'buffer'});
  if (run.status !== 0) throw new Error(`fdpreserve ${input}: exit ${run.status}: ${run.stderr}`);
  return fs.readFileSync(output);
}

// The options whose answers the page gives with its check when a design is
// within its bounds (web/page_check.h).
export const JOIN_OPTIONS = ['--lossless', '--repair'];

// fdpreserve-explain's JSON for the file, named as the page names it (its
// base name, run from its folder), or null while the command is not built;
// `more` are further options (JOIN_OPTIONS).
export function nativeExplanation(tools, input, more = []) {
  if (!tools.explain) return null;
  const run = spawnSync(tools.explain, ['--format=json', ...more, path.basename(input)], {
    cwd: path.dirname(input),
    encoding: 'utf8',
    maxBuffer: 1 << 30,
  });
  // Exit status 0: preserving, 1: not preserving; anything else is trouble.
  if (run.status !== 0 && run.status !== 1) throw new Error(`fdpreserve-explain ${input}: exit ${run.status}: ${run.stderr}`);
  const report = JSON.parse(run.stdout);
  if ((report.verdict === 'preserving') !== (run.status === 0)) throw new Error(`fdpreserve-explain ${input}: exit ${run.status} for ${report.verdict}`);
  return report;
}

// The page's check run natively on the file's bytes in memory.
export function nativePageTime(tools, input, runs = 5) {
  const run = spawnSync(tools.page, [input, String(runs)], {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`fdpreserve_page_native ${input}: exit ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// The module carries its wasm (SINGLE_FILE), as the page loads it.
export async function loadModule(site, options = {}) {
  const require = createRequire(import.meta.url);
  const createFdpreserve = require(path.join(site, 'fdpreserve.js'));
  return createFdpreserve({...options});
}

export function loadCall(site) {
  const require = createRequire(import.meta.url);
  return require(path.join(site, 'fdp_call.js'));
}

// A small deterministic generator (xorshift32), the same designs each run.
export function random(seed) {
  let state = seed >>> 0 || 1;
  return (bound) => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state % bound;
  };
}

// A design of about `size` bytes: schemas that share names in a chain, and
// dependencies inside a schema, across two neighbours, or onto a name no
// schema holds, so that every status occurs. Names carry accents, so the
// names are not all ASCII.
export function generatedDesign(size, seed = 1) {
  const next = random(seed);
  const names = (from, count) => Array.from({length: count}, (_, i) => `név${from + i}`);
  const schemas = [];
  const dependencies = [];
  let bytes = 0;
  for (let s = 0; bytes < size * 0.4; ++s) {
    const line = names(s * 4, 6).join(',');
    schemas.push(line);
    bytes += line.length + 1;
  }
  const count = schemas.length;
  while (bytes < size) {
    const s = next(count);
    const kind = next(8);
    let line;
    if (kind < 5) line = `név${s * 4 + next(6)}->név${s * 4 + next(6)}`;
    else if (kind < 7) line = `név${s * 4 + next(6)}->név${(s + 1) * 4 + 2 + next(4)}`;
    else line = `név${s * 4 + next(6)},hiányzó${next(1000)}->név${s * 4 + next(6)}`;
    dependencies.push(line);
    bytes += line.length + 1;
  }
  return Buffer.from(`${schemas.join('\n')}\n\n${dependencies.join('\n')}\n\n`, 'utf8');
}
