// SPDX-License-Identifier: MIT
// The page says the command's words: every status and every warning kind,
// in English and in Hungarian, the module's sentences against
// fdpreserve-explain's lines for the same file (LANGUAGE=en / hu); and the
// textbook's trace under each dependency, the module's lines against
// fdpreserve-explain --trace's, for every design within the page's budget;
// and the join questions' sentences against fdpreserve-explain --lossless
// --repair's lines after the summary, a lossy join's tableau rows against
// the JSON's counterexample.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {spawnSync} from 'node:child_process';

import {JOIN_OPTIONS, fixtures, generatedDesign, loadCall, loadModule, nativeTools, parseArgs, scratchFile} from './support.mjs';

const options = parseArgs(process.argv.slice(2));
const tools = nativeTools(options.native);
if (!tools.explain) throw new Error('fdpreserve-explain is not built');
const fdpCall = loadCall(options.site);
const module = await loadModule(options.site);

// Inputs that raise each kind of warning and each status, beside the fixtures.
const INPUTS = [
  ['bom', '\uFEFFA,B\n\nA->B\n\n'],
  ['blank_first', '\nA->B\n\n'],
  ['blank_schema', 'A,B\n \n\nA->B\n\n'],
  ['blank_dependency', 'A,B\n\nA->B\n \n\n'],
  ['arrow_in_schema', 'A,B\nA->B\n\n'],
  ['lookalike', 'A,B\n\nA=>B\nA→B\n\n'],
  ['carriage_return', 'A,B\rC\n\nA->B\n\n'],
  ['joined', 'AB,C\n\nAB->C\n\n'],
  ['spaced', 'A, C\n\nA->B\n\n'],
  ['space_variant', 'A,B, A\n\nA->B\n\n'],
  ['empty_name', 'A,,B\n\nA->B\n\n'],
  ['empty_right', 'A,B\n\nA->\n\n'],
  ['unheld', 'A,B\n\nC->A\n\n'],
  ['after_end', 'A,B\n\nA->B\n\nextra\n'],
  ['statuses', 'A,B\nB,C\n\nA,B->A\nA->B\nA->C\nA->D\nC->A\n\n'],
  // The trace's forms: several passes, a schema that holds no name of the
  // result (an empty left side), plural and singular lists, both endings.
  ['passes', 'C,D\nB,C\nA,B\n\nA->B\nB->C\nC->D\nA->D\nD->A\n\n'],
  ['empty_left', 'A,B\nB,C\n\nB\nA->C\n\n'],
  ['textbook', 'B,F\nA,C,B\nC,D,E\n\nA,B->C,E\nC->E,B\nE->D\nC->D\n\n'],
  // Derivations that cite a dependency shown preserved, first or last.
  ['citation', 'A,B\nB,C\nC,D\nD,E\n\nA->B\nB->C\nC->D\nD->E\nA->C\nA->D\nB->E\nA->B,E\n\n'],
  ['latin2', Buffer.from('V\xe1ros,Ir\xe1ny\xedt\xf3sz\xe1m\n\nV\xe1ros->Ir\xe1ny\xedt\xf3sz\xe1m,Megye\n\n', 'latin1')],
];

// Every kind the report knows, from its source, so that a new kind needs a row here.
const kinds = new Set([...fs.readFileSync(path.join(options.source, 'src/report/warning_text.cc'), 'utf8')
  .matchAll(/return "([a-z-]+)";/g)].map((match) => match[1]));
assert.ok(kinds.size >= 14, `warning kinds found: ${[...kinds]}`);

function commandLines(file, language, more = []) {
  const run = spawnSync(tools.explain, [...more, path.basename(file)], {
    cwd: path.dirname(file),
    env: {PATH: process.env.PATH, LANG: 'C.UTF-8', LANGUAGE: language},
    encoding: 'utf8',
  });
  if (run.status !== 0 && run.status !== 1) throw new Error(`fdpreserve-explain ${file}: exit ${run.status}: ${run.stderr}`);
  const lines = (text) => text.split('\n').filter((line, i, all) => i < all.length - 1 || line !== '');
  return {out: lines(run.stdout), err: lines(run.stderr)};
}

// fdpreserve-explain --trace's lines: a dependency's own line, then its
// trace indented under it. The trace lines of each dependency, in order,
// and the other lines, which must be the command's lines without --trace.
function commandTraces(file, language) {
  const traced = commandLines(file, language, ['--trace']);
  const traces = [];
  const rest = [];
  for (const line of traced.out) {
    if (line.startsWith('  ')) {
      assert.ok(traces.length > 0, `${file}: a trace line before any dependency: ${line}`);
      traces.at(-1).push(line);
    } else {
      rest.push(line);
      traces.push([]);
    }
  }
  traces.pop();  // the summary line's
  return {traces, rest};
}

// The join's sentences of the page, the command's lines after the summary:
// each as "FILE: SENTENCE" or "FILE:LINE: SENTENCE"; a lossy join's first
// line only, whose columns and rows the command writes next and the page
// draws from the JSON, the same values.
const seenJoin = {en: new Set(), hu: new Set()};
function compareJoin(where, label, file, language, page, report) {
  const join = page.words.join;
  assert.notEqual(join, null, `${where}: a small design's join questions are answered`);
  const lines = commandLines(file, language, JOIN_OPTIONS).out.slice(report.dependencies.length + 1);
  const located = ({line, sentence}) => (line === 0 ? `${label}: ${sentence}` : `${label}:${line}: ${sentence}`);
  assert.deepEqual(lines.slice(0, join.chase.length), join.chase.map(located), `${where}: the chase's sentences`);
  const lossy = report.lossless.answer === 'lossy';
  assert.equal(join.chase.length, lossy ? 1 : 1 + report.lossless.steps.length, `${where}: the chase's lines`);
  report.lossless.steps?.forEach((step, i) => assert.equal(join.chase[i + 1].line, step.dependency,
    `${where}: step ${i} at its dependency's line`));
  let at = join.chase.length;
  if (lossy) {
    // The columns' line, then a row per schema: the JSON's values, which
    // the command shows as they are when no name needs quotes or escapes.
    const {names, rows} = report.lossless.instance;
    const tableau = lines.slice(at + 1, at + 1 + rows.length);
    assert.equal(tableau.length, rows.length, `${where}: the tableau's rows`);
    const plain = names.every((name) => /^[\p{L}\p{N}_-]+$/u.test(name));
    rows.forEach((row, i) => {
      const head = `${label}:${report.schemas[i].line}: `;
      assert.ok(tableau[i].startsWith(head), `${where}: row ${i} at its schema's line: ${tableau[i]}`);
      if (plain) assert.equal(tableau[i].slice(head.length), row.join(','), `${where}: row ${i}'s values`);
    });
    at += 1 + rows.length;
  }
  assert.equal(join.rule.length, report.lossless.two_schemas ? 1 : 0, `${where}: the rule for two schemas`);
  assert.equal(join.repair.length, 2, `${where}: the repair's two lines`);
  assert.deepEqual(lines.slice(at), [...join.rule, ...join.repair].map(located), `${where}: the rule's and the repair's sentences`);
  for (const line of [...join.chase, ...join.rule, ...join.repair]) seenJoin[language].add(line.sentence);
}

const seenKinds = new Set();
const seenTraces = {en: new Set(), hu: new Set()};
let tracedFiles = 0;
const seenStatuses = new Set();
const seenSentences = {en: new Set(), hu: new Set()};
let citingSteps = 0;
const files = [...fixtures(options.source).map((f) => f.path),
  ...INPUTS.map(([name, text]) => scratchFile(Buffer.from(text), `${name}.txt`))];
for (const file of files) {
  const label = path.basename(file);
  const bytes = fs.readFileSync(file);
  for (const language of ['en', 'hu']) {
    const where = `${file} (${language})`;
    const page = fdpCall.check(module, label, bytes, language);
    const report = JSON.parse(page.reportText);
    const command = commandLines(file, language);
    const words = page.words;
    assert.equal(words.summary, command.out.at(-1), `${where}: the summary line`);
    assert.ok(words.summary.startsWith(`${label}: ${words.verdict}: `), `${where}: the verdict ${words.verdict}`);
    assert.equal(command.out.length, report.dependencies.length + 1, `${where}: a line per dependency`);
    assert.equal(words.sentences.length, report.dependencies.length + report.warnings.length, `${where}: sentences`);
    for (const sentence of words.sentences) seenSentences[language].add(sentence);
    for (const dependency of report.dependencies) {
      citingSteps += (dependency.steps ?? []).filter((step) => 'dependency' in step).length;
    }
    report.dependencies.forEach((dependency, i) => {
      const line = command.out[i];
      assert.ok(line.startsWith(`${label}:${dependency.line}: `) && line.endsWith(`: ${words.sentences[i]}`),
        `${where}: dependency ${i}\n command: ${line}\n page:    ${words.sentences[i]}`);
      seenStatuses.add(dependency.status);
    });
    assert.equal(command.err.length, report.warnings.length, `${where}: a line per warning`);
    report.warnings.forEach((warning, i) => {
      const line = command.err[i];
      const sentence = words.sentences[report.dependencies.length + i];
      assert.ok(line.startsWith(`${label}:${warning.line}: `) && line.endsWith(`: ${sentence}`),
        `${where}: warning ${warning.kind}\n command: ${line}\n page:    ${sentence}`);
      seenKinds.add(warning.kind);
    });
    // The trace: the same lines as the command's, indented there by two
    // spaces; a trivial dependency has none.
    assert.notEqual(words.traces, null, `${where}: a small design is traced`);
    const traced = commandTraces(file, language);
    assert.deepEqual(traced.rest, command.out, `${where}: --trace keeps the other lines`);
    assert.equal(words.traces.length, report.dependencies.length, `${where}: a trace per dependency`);
    report.dependencies.forEach((dependency, i) => {
      const page = words.traces[i].map((line) => `  ${line}`);
      assert.deepEqual(page, traced.traces[i], `${where}: the trace of line ${dependency.line}`);
      assert.equal(page.length === 0, dependency.status === 'trivial', `${where}: line ${dependency.line} traced`);
      for (const line of words.traces[i]) seenTraces[language].add(line);
    });
    ++tracedFiles;
    compareJoin(where, label, file, language, page, report);
  }
}
assert.deepEqual([...seenStatuses].sort(), ['derived', 'embedded', 'lost', 'trivial']);
assert.deepEqual([...kinds].filter((kind) => !seenKinds.has(kind)), [], 'warning kinds never raised');
// Each form of a trace line was compared, in both languages: a closing of
// a later pass, one from no name of the result, both conclusions.
const TRACE_FORMS = {
  en: [/^pass [2-9]\d*, line /, /: it holds no name of the result; /, /: of the result it holds \S+,/,
    /; adds \S+,\S+; /, /^the result holds the right side: preserved$/, /^pass \d+ adds nothing, and the result lacks /],
  hu: [/^[2-9]\d*\. menet, /, /: az eredmény egyik nevét sem tartalmazza; /, /: az eredményből ezeket tartalmazza: /,
    /; ezeket adja hozzá: /, /^az eredmény tartalmazza a jobb oldalt: megmarad$/, /^\d+\. menet: egyik lezárás sem /],
};
for (const [language, forms] of Object.entries(TRACE_FORMS)) {
  for (const form of forms) {
    assert.ok([...seenTraces[language]].some((line) => form.test(line)), `${language}: no trace line like ${form}`);
  }
}

// Each form of the join's sentences was compared in both languages: both
// answers of the chase and a step, both rules, a repair that adds and one
// that does not, a lossless and a lossy repaired join with its key.
const JOIN_FORMS = {
  en: [/^lossless join: /, /^lossy join: /, / applied to the rows of lines /, /^two schemas: .*: lossless$/,
    /^two schemas: .*: lossy$/, /^to preserve every dependency, add the schemas? /, /^every dependency is preserved: /,
    /the join is lossless$/, /a key of the union, makes it lossless$/],
  hu: [/^veszteségmentes összekapcsolás: /, /^veszteséges összekapcsolás: /, / soraira alkalmazva, /,
    /^két séma: .*: veszteségmentes$/, /^két séma: .*: veszteséges$/, /^hogy minden függőség megmaradjon, /,
    /^minden függőség megmarad: /, /összekapcsolás veszteségmentes$/, /egyesítés egy kulcsa: /],
};
for (const [language, forms] of Object.entries(JOIN_FORMS)) {
  for (const form of forms) {
    assert.ok([...seenJoin[language]].some((line) => form.test(line)), `${language}: no join sentence like ${form}`);
  }
}

// The citations' sentences, in both languages, the command's as the page's:
// the cited line, its dependency, and what it adds.
assert.ok(citingSteps > 0, 'no step of the JSON cites a dependency');
const CITATION_FORMS = {
  en: [/line \d+ \(A->C\), preserved, gives C;/, /line \d+ \(B->E\), preserved, gives E$/],
  hu: [/\d+\. sor \(A->C\), amely megmarad: ezt adja hozzá: C;/, /\d+\. sor \(B->E\), amely megmarad: ezt adja hozzá: E$/],
};
for (const [language, forms] of Object.entries(CITATION_FORMS)) {
  for (const form of forms) {
    assert.ok([...seenSentences[language]].some((line) => form.test(line)), `${language}: no sentence like ${form}`);
  }
}

// A design past the budget gets no traces, and its other words are the same.
{
  const bytes = generatedDesign(1 << 20, 3);
  const big = fdpCall.check(module, 'big.txt', bytes, 'en');
  assert.equal(big.words.traces, null, 'a 1 MB design is not traced');
  assert.equal(big.words.join, null, 'a 1 MB design gets no join answers');
  assert.ok(!('lossless' in JSON.parse(big.reportText)), 'a 1 MB design: no join fields in its JSON');
  assert.equal(big.words.sentences.length, JSON.parse(big.reportText).dependencies.length +
    JSON.parse(big.reportText).warnings.length, 'the big design: its sentences');
}
console.log(`words test: ${tracedFiles} traces compared with fdpreserve-explain --trace's;`);
console.log(`words test: ${files.length} files in both languages, ${seenKinds.size} warning kinds, the command's words`);
