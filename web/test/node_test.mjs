// SPDX-License-Identifier: MIT
// The module without a browser: on every fixture and on many random byte
// strings (CR, LF, NUL, arrows, commas), the page's own call into the
// module (site/fdp_call.js) must give exactly fdpreserve's output bytes, the
// verdict decoded from ISO 8859-2, and fdpreserve-explain's JSON, that of
// --format=json --lossless --repair for every design within the page's
// bounds (all but the wide schema here).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {
  JOIN_OPTIONS, fixtures, loadCall, loadModule, nativeExplanation, nativeOutput, nativeTools, parseArgs, random, scratchFile,
} from './support.mjs';

const options = parseArgs(process.argv.slice(2));
const tools = nativeTools(options.native);
const fdpCall = loadCall(options.site);
const module = await loadModule(options.site);

const VERDICTS = {true: 'függőségőrző', false: 'nem függőségőrző'};

// `joined`: whether the page must have answered the join questions.
function checkAgainstNative(label, file, bytes, joined = true) {
  const result = fdpCall.check(module, path.basename(file), bytes);
  assert.equal(result.tooBig, false, label);
  const expected = nativeOutput(tools, file);
  assert.ok(Buffer.from(result.output).equals(expected),
    `${label}: the output differs from fdpreserve's\n page:   ${JSON.stringify(Buffer.from(result.output).toString('latin1'))}\n native: ${JSON.stringify(expected.toString('latin1'))}`);
  assert.equal(result.verdict, VERDICTS[result.preserving], `${label}: verdict text and flag disagree`);
  const report = JSON.parse(result.reportText);
  assert.equal(report.verdict, result.preserving ? 'preserving' : 'not-preserving', `${label}: the explanation's verdict`);
  assert.equal(result.words.join !== null, joined, `${label}: the join questions answered`);
  assert.equal('lossless' in report && 'repair' in report, joined, `${label}: the JSON's join fields`);
  const explained = nativeExplanation(tools, file, joined ? JOIN_OPTIONS : []);
  if (explained !== null) assert.deepEqual(report, explained, `${label}: the explanation differs from fdpreserve-explain's`);
  return result;
}

// Every fixture, read as the page reads a picked file: its raw bytes.
let notPreserving = 0;
for (const fixture of fixtures(options.source)) {
  const result = checkAgainstNative(fixture.label, fixture.path, fs.readFileSync(fixture.path));
  if (!result.preserving) ++notPreserving;
}
assert.ok(notPreserving > 0, 'some fixture must be not preserving');

// Random bytes over the characters the reading rules care about.
const pieces = ['A', 'B', 'C', 'é', 'ő', ',', ',', '-', '>', '->', '->', ' ', '\n', '\n', '\n', '\r', '\r\n', '\0'];
const next = random(20240611);
for (let round = 0; round < 300; ++round) {
  let text = '';
  const length = next(60);
  for (let i = 0; i < length; ++i) text += pieces[next(pieces.length)];
  const bytes = Buffer.from(text, 'utf8');
  checkAgainstNative(`random ${round} ${JSON.stringify(text)}`, scratchFile(bytes, 'random.txt'), bytes);
}

// Memory growth replaces HEAPU8's buffer: a big input after a small one
// must still be read through a fresh view.
const before = module.HEAPU8.buffer.byteLength;
const wide = Buffer.from(`${Array.from({length: 400000}, (_, i) => `n${i}`).join(',')}\n\nn1->n2\n\n`);
// A tableau of 400,000 cells, past the page's bound: no join answers.
checkAgainstNative('wide schema', scratchFile(wide, 'wide.txt'), wide, false);
assert.ok(module.HEAPU8.buffer.byteLength > before, 'the wide schema should have grown the memory');
checkAgainstNative('overview after growth', `${options.source}/examples/overview.txt`,
  fs.readFileSync(`${options.source}/examples/overview.txt`));

console.log('node test: every fixture and 300 random inputs agree with the native tools');
