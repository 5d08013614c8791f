// SPDX-License-Identifier: MIT
// The page's check of one input: the module called, the answer cut to what
// a page can show, each shown answer with the command's sentence. The same
// code runs in the worker and, where no worker can start (a page opened
// from a folder in some browsers), on the page's own thread.
'use strict';

const fdpChecker = (() => {
  // How much of a long explanation goes to the page: the DOM of a list of
  // hundreds of thousands of rows would freeze it. The full JSON is still
  // offered as a download.
  const SHOWN_DEPENDENCIES = 100;
  const SHOWN_WARNINGS = 100;
  const SHOWN_JSON_BYTES = 1 << 20;
  // A list of names past this length is cut for the page (a lost
  // dependency's reached names can be thousands), its full length kept.
  const SHOWN_NAMES = 24;
  // The part of a lossy join's tableau drawn on the page: a table of a
  // thousand rows by a thousand columns would freeze it. The whole
  // tableau is in the JSON.
  const SHOWN_ROWS = 20;
  const SHOWN_COLUMNS = 12;

  function cutNames(entry) {
    const cut = {...entry, totals: {}};
    for (const key of ['left', 'right', 'reached', 'missing', 'unheld']) {
      if (Array.isArray(entry[key]) && entry[key].length > SHOWN_NAMES) {
        cut[key] = entry[key].slice(0, SHOWN_NAMES);
        cut.totals[key] = entry[key].length;
      }
    }
    // The sentence names the steps; the page needs only their count.
    if (Array.isArray(entry.steps)) cut.steps = entry.steps.length;
    return cut;
  }

  // Lost dependencies first, each group in input order; each with its
  // sentence, which the module wrote in input order, and its trace lines
  // when the module traced the design (none for a trivial one).
  function shownDependencies(list, sentences, traces) {
    const order = {lost: 0, derived: 1, embedded: 2, trivial: 3};
    const sorted = list.map((entry, index) => ({entry, index}));
    sorted.sort((a, b) => (order[a.entry.status] ?? 4) - (order[b.entry.status] ?? 4) || a.index - b.index);
    return sorted.slice(0, SHOWN_DEPENDENCIES).map((item) => {
      const shown = {...cutNames(item.entry), sentence: sentences[item.index]};
      if (traces) shown.trace = traces[item.index] ?? [];
      return shown;
    });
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

  // The join questions' answers as the page shows them: the JSON's
  // fields beside the command's sentences, the tableau cut to what is
  // drawn (its full size kept). Null when the module did not answer them.
  function joinSummary(report, join) {
    if (join === null || !report.lossless) return null;
    const lossless = report.lossless;
    const [claim, ...stepWords] = join.chase;
    const chase = {answer: lossless.answer, sentence: claim ? claim.sentence : ''};
    if (lossless.answer === 'lossless') {
      chase.row = lossless.row;
      chase.steps = lossless.steps.map((step, index) => ({
        line: step.dependency,
        sentence: stepWords[index] ? stepWords[index].sentence : '',
      }));
    } else {
      const {names, rows} = lossless.instance;
      const lines = (Array.isArray(report.schemas) ? report.schemas : []).map((schema) => schema.line);
      chase.tableau = {
        names: names.slice(0, SHOWN_COLUMNS),
        rows: rows.slice(0, SHOWN_ROWS).map((row, index) => ({line: lines[index], values: row.slice(0, SHOWN_COLUMNS)})),
        rowCount: rows.length,
        columnCount: names.length,
      };
    }
    const summary = {chase, rule: join.rule.length > 0 ? join.rule[0].sentence : null, repair: null};
    if (report.repair) {
      summary.repair = {
        add: report.repair.add,
        lossless: report.repair.lossless,
        key: report.repair.key ?? null,
        sentences: join.repair.map((line) => line.sentence),
      };
    }
    return summary;
  }

  function summary(report, words, bytes) {
    const dependencies = Array.isArray(report.dependencies) ? report.dependencies : [];
    const warnings = Array.isArray(report.warnings) ? report.warnings : [];
    const warningSentences = words.sentences.slice(dependencies.length);
    const shownWarnings = warnings.slice(0, SHOWN_WARNINGS);
    const texts = lineTexts(bytes, new Set(shownWarnings.map((warning) => warning.line)), report.encoding);
    return {
      verdict: words.verdict,
      summary: words.summary,
      dependencies: shownDependencies(dependencies, words.sentences, words.traces),
      dependencyCount: dependencies.length,
      traced: words.traces !== null,
      warnings: shownWarnings.map((warning, index) => ({
        line: warning.line,
        kind: warning.kind,
        sentence: warningSentences[index],
        text: texts.get(warning.line),
      })),
      warningCount: warnings.length,
      join: joinSummary(report, words.join),
    };
  }

  // A checker over a module factory (createFdpreserve). Between checks it
  // holds one module; after a refusal it starts a fresh one, so that the
  // memory a big input grew is given back.
  function create(factory) {
    let modulePromise = null;
    let moduleLog = [];

    // printErr is kept, not sent to the console, and goes with the next answer.
    function freshModule() {
      moduleLog = [];
      modulePromise = factory({
        print: (text) => moduleLog.push(text),
        printErr: (text) => moduleLog.push(text),
      });
      return modulePromise;
    }

    async function answer(request) {
      const module = await (modulePromise || freshModule());
      const started = performance.now();
      const bytes = new Uint8Array(request.bytes);
      let result;
      try {
        result = fdpCall.check(module, request.name, bytes, request.language);
      } catch (error) {
        // Out of memory aborts the module: it cannot be called again. Any
        // other error is the page's own and is reported as it is.
        if (!(error instanceof WebAssembly.RuntimeError)) throw error;
        const log = moduleLog.join('\n');
        modulePromise = null;
        return {id: request.id, ok: false, reason: 'too-big', detail: `${error}\n${log}`.trim()};
      }
      const checkedMs = performance.now() - started;
      if (result.tooBig) {
        modulePromise = null;
        return {id: request.id, ok: false, reason: 'too-big', detail: ''};
      }
      const report = JSON.parse(result.reportText);
      const jsonText = result.reportText.length <= SHOWN_JSON_BYTES ? result.reportText : null;
      const reportBlob = new Blob([result.reportText], {type: 'application/json'});
      return {
        id: request.id,
        ok: true,
        language: request.language,
        preserving: result.preserving,
        outputVerdict: result.verdict,
        output: result.output.buffer,
        reportBlob,
        jsonText,
        report: summary(report, result.words, bytes),
        checkedMs,
        inputBytes: request.bytes.byteLength,
      };
    }

    return {answer};
  }

  return {create};
})();
