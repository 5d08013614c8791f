// SPDX-License-Identifier: MIT
// The page's worker: holds the WebAssembly module and checks one input at a
// time, so that a big design never blocks the page. It sends back the exact
// output bytes, the verdict and the explanation, the lists cut to what a
// page can show.
'use strict';
importScripts('fdp_call.js', 'fdpreserve.js');

// How much of a long explanation goes to the page: the DOM of a list of
// hundreds of thousands of rows would freeze it. The full JSON is still
// offered as a download.
const SHOWN_DEPENDENCIES = 100;
const SHOWN_WARNINGS = 100;
const SHOWN_JSON_BYTES = 1 << 20;

let wasmBytes = null;
let modulePromise = null;
let moduleLog = [];

// A fresh module from the bytes fetched once; printErr is kept, not sent to
// the console, and goes with the next answer.
function freshModule() {
  moduleLog = [];
  modulePromise = createFdpreserve({
    wasmBinary: wasmBytes,
    print: (text) => moduleLog.push(text),
    printErr: (text) => moduleLog.push(text),
  });
  return modulePromise;
}

async function moduleReady() {
  if (modulePromise) return modulePromise;
  const response = await fetch('fdpreserve.wasm');
  if (!response.ok) throw new Error(`fdpreserve.wasm: HTTP ${response.status}`);
  wasmBytes = new Uint8Array(await response.arrayBuffer());
  return freshModule();
}

// A list of names past this length is cut for the page (a lost
// dependency's reached names can be thousands), its full length kept.
const SHOWN_NAMES = 24;

function cutNames(entry) {
  const cut = {...entry, totals: {}};
  for (const key of ['left', 'right', 'reached', 'missing', 'unheld']) {
    if (Array.isArray(entry[key]) && entry[key].length > SHOWN_NAMES) {
      cut[key] = entry[key].slice(0, SHOWN_NAMES);
      cut.totals[key] = entry[key].length;
    }
  }
  if (Array.isArray(entry.steps)) {
    cut.steps = entry.steps.slice(0, SHOWN_NAMES).map((step) => ({
      schema: step.schema,
      adds: step.adds.slice(0, SHOWN_NAMES),
      total: step.adds.length,
    }));
    cut.totals.steps = entry.steps.length;
  }
  return cut;
}

// Lost dependencies first, each group in input order.
function shownDependencies(list) {
  const order = {lost: 0, derived: 1, embedded: 2, trivial: 3};
  const sorted = list.map((entry, index) => ({entry, index}));
  sorted.sort((a, b) => (order[a.entry.status] ?? 4) - (order[b.entry.status] ?? 4) || a.index - b.index);
  return sorted.slice(0, SHOWN_DEPENDENCIES).map((item) => cutNames(item.entry));
}

// The text of the given lines (1-based) of the input, for the warnings,
// decoded as the report read the names (UTF-8 or ISO 8859-2).
function lineTexts(bytes, wanted, encoding) {
  const texts = new Map();
  const decoder = new TextDecoder(encoding === 'ISO-8859-2' ? 'iso-8859-2' : 'utf-8');
  const last = Math.max(0, ...wanted);
  let start = 0;
  for (let line = 1; line <= last && start <= bytes.length; ++line) {
    let end = bytes.indexOf(0x0a, start);
    if (end < 0) end = bytes.length;
    if (wanted.has(line)) texts.set(line, decoder.decode(bytes.subarray(start, Math.min(end, start + 500))));
    start = end + 1;
  }
  return texts;
}

function summary(report, bytes) {
  const dependencies = Array.isArray(report.dependencies) ? report.dependencies : [];
  const warnings = Array.isArray(report.warnings) ? report.warnings : [];
  const counts = {trivial: 0, embedded: 0, derived: 0, lost: 0};
  for (const entry of dependencies) if (entry.status in counts) counts[entry.status] += 1;
  const shown = shownDependencies(dependencies);
  // The place of each schema a shown answer names by its line.
  const schemaOrdinals = {};
  const named = new Set();
  for (const entry of shown) {
    if (entry.schema !== undefined) named.add(entry.schema);
    for (const step of entry.steps || []) named.add(step.schema);
  }
  (report.schemas || []).forEach((schema, index) => {
    if (named.has(schema.line)) schemaOrdinals[schema.line] = index + 1;
  });
  const shownWarnings = warnings.slice(0, SHOWN_WARNINGS);
  const texts = lineTexts(bytes, new Set(shownWarnings.map((warning) => warning.line)), report.encoding);
  return {
    verdict: report.verdict,
    dependencies: shown,
    dependencyCount: dependencies.length,
    counts,
    schemaOrdinals,
    warnings: shownWarnings.map((warning) => ({...warning, text: texts.get(warning.line)})),
    warningCount: warnings.length,
  };
}

async function answer(request) {
  const module = await moduleReady();
  const started = performance.now();
  const bytes = new Uint8Array(request.bytes);
  let result;
  try {
    result = fdpCall.check(module, request.name, bytes);
  } catch (error) {
    // Out of memory aborts the module: it cannot be called again. Any
    // other error is the page's own and is reported as it is.
    if (!(error instanceof WebAssembly.RuntimeError)) throw error;
    const log = moduleLog.join('\n');
    await freshModule();
    return {id: request.id, ok: false, reason: 'too-big', detail: `${error}\n${log}`.trim()};
  }
  const checkedMs = performance.now() - started;
  if (result.tooBig) return {id: request.id, ok: false, reason: 'too-big', detail: ''};
  const report = JSON.parse(result.reportText);
  const jsonText = result.reportText.length <= SHOWN_JSON_BYTES ? result.reportText : null;
  const reportBlob = new Blob([result.reportText], {type: 'application/json'});
  return {
    id: request.id,
    ok: true,
    preserving: result.preserving,
    verdict: result.verdict,
    output: result.output.buffer,
    reportBlob,
    jsonText,
    report: summary(report, bytes),
    checkedMs,
    inputBytes: request.bytes.byteLength,
  };
}

self.onmessage = async (event) => {
  let reply;
  try {
    reply = await answer(event.data);
  } catch (error) {
    reply = {id: event.data.id, ok: false, reason: 'error', detail: String(error)};
  }
  self.postMessage(reply, reply.output ? [reply.output] : []);
};
