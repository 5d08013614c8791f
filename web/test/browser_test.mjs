// SPDX-License-Identifier: MIT
// The page in Debian's chromium, driven by puppeteer-core, served from
// node's own http on 127.0.0.1 (port 0, closed at the end). For every
// fixture, picked as raw bytes and, when a text box can hold it, typed: the
// verdict shown and the bytes downloaded equal fdpreserve's output, and the
// explanation shown equals fdpreserve-explain's. Then drag and drop,
// non-ASCII names, the language (the browser's on a first visit, kept
// after, no word of the other one shown), keyboard use, a large paste, a
// slow check abandoned for a new input and one ended by Stop (over HTTP and
// from the folder), no Stop button on the page's own thread, an input too
// big for the module, the page opened from its folder (file://)
// and with no worker at all, a phone's viewport with the verdict in view,
// the accessibility audit (axe-core) in both languages, the console, the
// screenshots, and the timings set against the native run of the same code
// (logged, not asserted).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import {
  JOIN_OPTIONS, fixtures, generatedDesign, nativeExplanation, nativeOutput, nativePageTime, nativeTools, parseArgs, scratchDir,
  scratchFile,
} from './support.mjs';

const SKIP = 77;
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  if (process.env.FDPRESERVE_REQUIRE_BROWSER) throw new Error('puppeteer-core is missing: run npm ci in web/');
  console.log('browser test skipped: puppeteer-core is not installed (npm ci in web/)');
  process.exit(SKIP);
}
const axePath = path.join(path.dirname(new URL(import.meta.url).pathname), '../node_modules/axe-core/axe.min.js');
if (!fs.existsSync(axePath)) {
  if (process.env.FDPRESERVE_REQUIRE_BROWSER) throw new Error('axe-core is missing: run npm ci in web/');
  console.log('browser test skipped: axe-core is not installed (npm ci in web/)');
  process.exit(SKIP);
}
const chromium = process.env.FDPRESERVE_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) {
  if (process.env.FDPRESERVE_REQUIRE_BROWSER) throw new Error(`no browser at ${chromium}`);
  console.log(`browser test skipped: no browser at ${chromium}`);
  process.exit(SKIP);
}

const options = parseArgs(process.argv.slice(2));
const tools = nativeTools(options.native);
const logLines = [];
function log(line) {
  console.log(line);
  logLines.push(line);
}
const latin2 = new TextDecoder('iso-8859-2');
const verdictOf = (output) => latin2.decode(output.subarray(output.lastIndexOf(0x0a, output.length - 2) + 1, -1));

// Polls `condition` until it holds, for at most `ms`.
async function waitFor(condition, what, ms = 30000) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// ---- the server ----------------------------------------------------------

const TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm'};
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/$/, '/index.html');
  const file = path.join(options.site, path.normalize(name));
  if (!file.startsWith(options.site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {'content-type': TYPES[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- the browser ---------------------------------------------------------

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fdpreserve-chromium-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});

const problems = [];
function watchConsole(source, target) {
  target.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(`${source} ${message.type()}: ${message.text()}`);
  });
}

// A page whose browser prefers `languages`, its console watched.
async function newPage(languages, context = browser) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument((list) => {
    Object.defineProperty(navigator, 'languages', {get: () => list});
    Object.defineProperty(navigator, 'language', {get: () => list[0]});
  }, languages);
  watchConsole('page', page);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('workercreated', (worker) => watchConsole('worker', worker));
  return page;
}

// The state of the page after a check.
function shownState() {
  const verdict = document.getElementById('verdict');
  return {
    id: Number(verdict.dataset.check),
    verdict: document.getElementById('verdict-text').textContent,
    outputVerdict: verdict.dataset.outputVerdict ?? null,
    className: verdict.className,
    reason: document.getElementById('status').dataset.reason || null,
    json: document.getElementById('json').textContent,
    shown: [...document.querySelectorAll('#dependencies > li')].map((li) => li.className),
    sentences: [...document.querySelectorAll('#dependencies > li .why')].map((node) => node.textContent),
    shownMs: Number(verdict.dataset.shownMs),
    checkedMs: Number(verdict.dataset.checkedMs),
    runner: document.body.dataset.runner,
    language: document.documentElement.lang,
    // The join questions answered: their panel, else the note that the
    // design is past the page's bounds.
    joined: !document.getElementById('join').hidden,
  };
}

// A check is over once the body says done and the verdict carries an id
// newer than `after`.
async function checkedOn(page, after, timeout = 60000) {
  await page.waitForFunction((last) => document.body.dataset.state === 'done' &&
    Number(document.getElementById('verdict').dataset.check || 0) > last, {timeout}, after);
  return page.evaluate(shownState);
}

// Words that only the other language has: labels and the command's words.
// Names, the input and the language buttons (each in its own language) are
// left out of the text searched.
const FOREIGN = {
  en: /(\bsor\b|séma|függőség|elvész|megmarad|eredmény|bemenet|figyelmeztetés|ellenőrz|letöltés|nincs|bájt)/iu,
  hu: /\b(line|schemas?|dependenc\w*|lost|preserved|result|warnings?|check\w*|download|nothing|bytes?)\b/iu,
};
async function expectOneLanguage(page, language, label) {
  const text = await page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '.language, .names, select, textarea, .source-line { display: none !important; }';
    document.head.append(style);
    const shown = document.body.innerText;
    style.remove();
    return shown;
  });
  const foreign = text.match(FOREIGN[language]);
  assert.equal(foreign, null, `${label}: a word of the other language on the ${language} page: ${foreign?.[0]}\n${text}`);
  assert.equal(await page.$eval('html', (node) => node.lang), language, `${label}: the page's language`);
}

// axe-core's audit of the page as it stands: no violation of any rule.
// From a folder, it does not fetch the style sheets again (file:// refuses
// its XMLHttpRequest), which only the rule on a locked orientation reads.
async function audit(page, label) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({path: axePath});
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {resultTypes: ['violations'], preload: location.protocol !== 'file:'});
    return result.violations.map((v) => `${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], `${label}: accessibility violations`);
  audits.push(label);
}
const audits = [];

async function main() {
  const page = await newPage(['hu-HU', 'hu']);
  await page.setViewport({width: 1280, height: 900});

  // Downloads land in a folder of their own, named by their id.
  const downloads = path.join(scratchDir(), 'downloads');
  fs.mkdirSync(downloads);
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
  const finishedDownloads = new Map();
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') finishedDownloads.get(event.guid)?.resolve();
  });
  const startedDownloads = [];
  session.on('Browser.downloadWillBegin', (event) => {
    let resolve;
    const done = new Promise((r) => (resolve = r));
    finishedDownloads.set(event.guid, {resolve});
    startedDownloads.push({guid: event.guid, name: event.suggestedFilename, done});
  });
  async function downloadOf(button) {
    const count = startedDownloads.length;
    await page.click(button);
    await waitFor(() => startedDownloads.length > count, 'a download to begin');
    const started = startedDownloads[count];
    await started.done;
    return {name: started.name, bytes: fs.readFileSync(path.join(downloads, started.guid))};
  }

  await page.goto(`${origin}/index.html`);

  const checked = (after) => checkedOn(page, after);
  const lastId = () => page.evaluate(() => Number(document.getElementById('verdict').dataset.check || 0));

  async function pick(file) {
    const before = await lastId();
    const input = await page.$('#file');
    await input.uploadFile(file);
    return checked(before);
  }

  async function type(text) {
    const before = await lastId();
    // Emptying the box is an edit too, so that an empty input is checked.
    await page.$eval('#design', (box) => {
      box.value = '';
      box.dispatchEvent(new Event('input'));
    });
    await page.focus('#design');
    await page.keyboard.type(text);
    return checked(before);
  }

  // What the page shows for an input equals what the commands give for it.
  // `typed`: the input came from the text box, which the page names input.txt.
  async function expectNative(label, file, shown, typed = false) {
    const expected = nativeOutput(tools, file);
    assert.equal(shown.reason, null, `${label}: refused`);
    assert.equal(shown.outputVerdict, verdictOf(expected), `${label}: verdict`);
    // In Hungarian the verdict shown is the output's own word.
    if (shown.language === 'hu') assert.equal(shown.verdict, verdictOf(expected), `${label}: verdict shown`);
    assert.match(shown.className, expected.includes(Buffer.from('nem f\xfcgg', 'latin1')) ? /not-preserving/ : / preserving/);
    const downloaded = await downloadOf('#download');
    assert.ok(downloaded.bytes.equals(expected), `${label}: the downloaded bytes differ from fdpreserve's output`);
    const report = JSON.parse(shown.json);
    // Every fixture is small: the page answers the join questions with it,
    // and its JSON is that of --format=json --lossless --repair.
    assert.equal(shown.joined, true, `${label}: the join's panel`);
    const explained = nativeExplanation(tools, file, JOIN_OPTIONS);
    if (explained !== null) {
      if (typed) explained.file = 'input.txt';
      assert.deepEqual(report, explained, `${label}: explanation`);
    }
    // Lost dependencies come first, and every shown one has its status.
    const statuses = shown.shown.map((name) => name.split(' ')[1]);
    const firstKept = statuses.findIndex((status) => status !== 'lost');
    if (firstKept >= 0) assert.ok(!statuses.slice(firstKept).includes('lost'), `${label}: lost ones first`);
    if (Array.isArray(report.dependencies)) {
      assert.equal(statuses.length, Math.min(report.dependencies.length, 100), `${label}: dependencies shown`);
    }
    return downloaded;
  }

  // The Overview's example is there on opening, and checked.
  const opening = await checked(0);
  assert.equal(opening.runner, 'worker');
  assert.equal(opening.verdict, 'függőségőrző');
  await expectNative('opening example', path.join(options.source, 'examples/overview.txt'), opening, true);

  // Every fixture, picked; typed too when a text box keeps its bytes.
  let typed = 0;
  for (const fixture of fixtures(options.source)) {
    const bytes = fs.readFileSync(fixture.path);
    const downloaded = await expectNative(`${fixture.label} picked`, fixture.path, await pick(fixture.path));
    assert.equal(downloaded.name, fixture.name.replace(/\.[^.]*$/, '.out'));
    let text = null;
    try {
      text = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true}).decode(bytes);
    } catch {
      // Not UTF-8: only picked.
    }
    if (text !== null && !/[\r\0]/.test(text) && text.length < 400) {
      await expectNative(`${fixture.label} typed`, fixture.path, await type(text), true);
      ++typed;
    }
  }
  assert.ok(typed >= 5, 'most fixtures can be typed');

  // The button checks again; the result is the same.
  {
    const before = await lastId();
    await page.click('#check');
    const again = await checked(before);
    assert.ok(again.id > before);
  }

  // Drag and drop keeps CR and NUL bytes.
  {
    const bytes = Buffer.from('A,B\r\nB,\0C\r\rD\r\n\r\nA->B\r\nB->\0C\r\n\r\n', 'latin1');
    const file = scratchFile(bytes, 'dropped.txt');
    const before = await lastId();
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(list)], 'dropped.txt'));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, [...bytes]);
    await expectNative('dropped', file, await checked(before));
  }

  // Non-ASCII names, typed as UTF-8 and picked as ISO 8859-2, show as
  // themselves; the missing one is marked.
  {
    const text = 'Név,Neptun-kód\nNeptun-kód,Szak\n\nNeptun-kód->Név,Szak\nNév->Szak,Hőfok\n\n';
    const utf8 = scratchFile(Buffer.from(text, 'utf8'), 'nevek.txt');
    await expectNative('UTF-8 names typed', utf8, await type(text), true);
    const names = await page.$$eval('#dependencies .name', (nodes) => nodes.map((n) => n.textContent));
    assert.ok(names.includes('Neptun-kód') && names.includes('Hőfok'), `names shown: ${names}`);
    const missing = await page.$$eval('#dependencies .name.missing', (nodes) => nodes.map((n) => n.textContent));
    if (missing.length > 0) assert.ok(missing.includes('Hőfok'), `missing: ${missing}`);
    const latin2Bytes = Buffer.from([...text].map((c) => ({'é': 0xe9, 'ó': 0xf3, 'ő': 0xf5}[c] ?? c.charCodeAt(0))));
    const latin2File = scratchFile(latin2Bytes, 'nevek-latin2.txt');
    await expectNative('ISO 8859-2 names picked', latin2File, await pick(latin2File));
    const latin2Names = await page.$$eval('#dependencies .name', (nodes) => nodes.map((n) => n.textContent));
    assert.ok(latin2Names.includes('Hőfok'), `ISO 8859-2 names shown: ${latin2Names}`);
  }

  // The language switch: the same answer in the command's English words,
  // nothing Hungarian left; back in Hungarian, nothing English.
  {
    const before = await lastId();
    await page.click('[data-language="en"]');
    const english = await checked(before);
    assert.equal(english.language, 'en');
    assert.equal(await page.$eval('#result-heading', (node) => node.textContent), 'Result');
    assert.match(english.verdict, /^(not )?dependency-preserving$/);
    assert.ok(english.sentences.length > 0 && english.sentences.every((text) => /^(lost|preserved|embedded in line|trivial): ?/.test(text)),
      `English sentences: ${english.sentences}`);
    await expectOneLanguage(page, 'en', 'after the switch');
    const back = await lastId();
    await page.click('[data-language="hu"]');
    const hungarian = await checked(back);
    assert.equal(hungarian.verdict, hungarian.outputVerdict);
    await expectOneLanguage(page, 'hu', 'switched back');
  }

  // Every control can be reached with the keyboard.
  {
    const reached = new Set();
    await page.focus('#design');
    for (let i = 0; i < 12; ++i) {
      await page.keyboard.press('Tab');
      reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.dataset.language || ''));
    }
    for (const id of ['check', 'file-label', 'example', 'download']) assert.ok(reached.has(id), `Tab reaches #${id}: ${[...reached]}`);
    // And each does its work from the keyboard: an example chosen with the
    // arrow keys, the check with Enter, the language with Space.
    let before = await lastId();
    await page.focus('#example');
    await page.keyboard.press('ArrowDown');
    const chosen = await checked(before);
    assert.ok(chosen.id > before, 'an example chosen by keyboard is checked');
    before = chosen.id;
    await page.focus('#check');
    await page.keyboard.press('Enter');
    assert.ok((await checked(before)).id > before, 'Enter on the button checks');
    before = await lastId();
    await page.focus('[data-language="en"]');
    await page.keyboard.press('Space');
    assert.equal((await checked(before)).language, 'en', 'Space on English switches');
    before = await lastId();
    await page.focus('[data-language="hu"]');
    await page.keyboard.press('Enter');
    assert.equal((await checked(before)).language, 'hu', 'Enter on Magyar switches back');
    const labelled = await page.$$eval('button, select, textarea, input', (nodes) => nodes.filter((node) =>
      !(node.labels?.length || node.textContent.trim() || node.getAttribute('aria-label'))).map((node) => node.id));
    assert.deepEqual(labelled, [], 'controls without a label');
  }

  await traces(page, pick);
  await joinPanels(page);

  const folder = await fromFolder();
  await withoutWorkers(folder);
  await cannotRun();
  await firstVisit();
  await largePaste(page, checked, lastId);
  await abandoned(page, 'http', (selector) => page.click(selector));
  await oversized(page, pick, checked, lastId);
  await timings(page, pick, checked);

  // The screenshot of the README: the classic not-preserving design.
  {
    const before = await lastId();
    await page.select('#example', '1');
    const shown = await checked(before);
    assert.match(shown.className, /not-preserving/);
    await page.setViewport({width: 1200, height: 760});
    await page.screenshot({path: options.screenshot || path.join(scratchDir(), 'screenshot.png')});
    // A phone's viewport reloads the page: wait for its first check, then
    // the same design, its verdict brought into view.
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2, isMobile: true});
    const reloaded = await checked(0);
    await page.select('#example', '1');
    await checked(reloaded.id);
    const phoneShot = path.join(path.dirname(options.screenshot || path.join(scratchDir(), 'x')), 'screenshot-phone.png');
    await page.screenshot({path: phoneShot});
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1);
    assert.equal(overflow, false, 'the page is wider than a phone');
    // A tableau wider than a phone (12 columns drawn) scrolls in its own box.
    const phone = await page.evaluate(() => Number(document.getElementById('verdict').dataset.check));
    await page.$eval('#design', (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event('input'));
    }, Array.from({length: 30}, (_, i) => `a${i},b${i}`).join('\n') + '\n\n');
    await checked(phone);
    const widths = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth, view: window.innerWidth,
      table: document.getElementById('tableau').scrollWidth, box: document.getElementById('tableau-box').clientWidth}));
    assert.ok(widths.table > widths.box, `the tableau is wider than its box on a phone: ${JSON.stringify(widths)}`);
    assert.ok(widths.page <= widths.view + 1, `the tableau makes the page wider than a phone: ${JSON.stringify(widths)}`);
  }
}

// fdpreserve-explain --trace's lines under each dependency, without their
// indentation, by the dependency's line, in `language`.
function commandTraces(file, language) {
  const run = spawnSync(tools.explain, ['--trace', path.basename(file)], {
    cwd: path.dirname(file),
    env: {PATH: process.env.PATH, LANG: 'C.UTF-8', LANGUAGE: language},
    encoding: 'utf8',
  });
  if (run.status !== 0 && run.status !== 1) throw new Error(`fdpreserve-explain --trace ${file}: exit ${run.status}`);
  const traces = new Map();
  let lines = null;
  for (const line of run.stdout.split('\n')) {
    const head = line.match(/^[^:]*:(\d+): /);
    if (line.startsWith('  ')) lines.push(line.slice(2));
    else if (head) traces.set(Number(head[1]), (lines = []));
  }
  return traces;
}

// The textbook's trace under a dependency, opened by keyboard: Tab from the
// last button before the list reaches the first dependency's disclosure,
// Enter opens it, Tab and Space the next; its lines are the command's in
// the page's language, no word of the other shows, and the audit stays
// clean with the traces open. The same input in the other language keeps
// them open (and a key closes and opens them again); a new check closes
// them.
async function traces(page, pick) {
  const file = scratchFile(Buffer.from('B,F\nA,C,B\nC,D,E\n\nA,B->C,E\nC->E,B\nE->D\nC->D\nA->A\nA->Q\n\n'),
    'textbook.txt');
  let shown = await pick(file);
  const disclosures = () => page.$$eval('#dependencies > li', (items) => items.map((item) => ({
    line: Number(item.dataset.line),
    trivial: item.classList.contains('trivial'),
    summary: item.querySelector('details.trace > summary')?.textContent ?? null,
    open: item.querySelector('details.trace')?.open ?? false,
  })));
  const traceOf = (line) => page.$eval(`#dependencies > li[data-line="${line}"] details.trace`, (details) => ({
    open: details.open,
    lines: [...details.querySelectorAll('li')].map((li) => li.textContent),
    visible: details.querySelector('li').getBoundingClientRect().height > 0,
  }));
  let kept = new Set();
  for (const [language, switchTo] of [['hu', null], ['en', 'en'], ['hu', 'hu']]) {
    if (switchTo) {
      await page.click(`[data-language="${switchTo}"]`);
      shown = await checkedOn(page, shown.id);
    }
    const label = `trace (${language})`;
    const expected = commandTraces(file, language);
    // Every dependency that is not trivial has a disclosure, named in the
    // page's language, open only if it was open before the switch.
    const items = await disclosures();
    assert.equal(items.length, expected.size, `${label}: the dependencies`);
    for (const item of items) {
      assert.equal(item.summary === null, item.trivial, `${label}: line ${item.line} has a trace unless trivial`);
      assert.equal(item.open, kept.has(item.line), `${label}: line ${item.line} open as before`);
    }
    assert.equal(items[0].summary, language === 'hu' ? 'A tankönyvi eljárás menetei' : 'The textbook’s passes',
      `${label}: the disclosure's name`);
    await focusBeforeDependencies(page);
    const opened = [];
    for (const key of ['Enter', 'Space']) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const node = document.activeElement;
        const item = node.tagName === 'SUMMARY' ? node.closest('#dependencies > li') : null;
        return item ? Number(item.dataset.line) : `${node.tagName}#${node.id}.${node.className}`;
      });
      assert.equal(typeof focused, 'number', `${label}: Tab reaches a trace's disclosure, not ${focused}`);
      if ((await traceOf(focused)).open) {
        await page.keyboard.press(key);
        assert.equal((await traceOf(focused)).open, false, `${label}: ${key} closes the trace of line ${focused}`);
      }
      await page.keyboard.press(key);
      const trace = await traceOf(focused);
      assert.ok(trace.open && trace.visible, `${label}: ${key} opens the trace of line ${focused}`);
      assert.deepEqual(trace.lines, expected.get(focused), `${label}: the trace of line ${focused}`);
      opened.push(focused);
    }
    assert.notEqual(opened[0], opened[1], `${label}: Tab goes on to the next trace`);
    await expectOneLanguage(page, language, `${label}, open`);
    await audit(page, `traces open, ${language === 'hu' ? 'Hungarian' : 'English'}`);
    kept = new Set(opened);
  }
  await page.click('#check');
  shown = await checkedOn(page, shown.id);
  assert.deepEqual((await disclosures()).filter((item) => item.open), [], 'a new check closes the traces');
  log('trace: opened by keyboard in both languages, the lines of fdpreserve-explain --trace, kept open across the switch');
}

// The focus on the last control before the list of dependencies (a
// download button, the repair's button or the tableau's region, whichever
// the answer shows), so that Tab goes on into the list.
async function focusBeforeDependencies(page) {
  await page.evaluate(() => {
    const list = document.getElementById('dependencies');
    const before = [...document.querySelectorAll('button, select, textarea, summary, [tabindex="0"]')].filter((node) =>
      node.getClientRects().length > 0 && (node.compareDocumentPosition(list) & Node.DOCUMENT_POSITION_FOLLOWING));
    before.at(-1).focus();
  });
}

// The join's lines of fdpreserve-explain --lossless --repair for `file` in
// `language`, after the summary, without their "FILE:" or "FILE:LINE:":
// {line, sentence}, line 0 where the command names none.
function commandJoin(file, language) {
  const run = spawnSync(tools.explain, [...JOIN_OPTIONS, path.basename(file)], {
    cwd: path.dirname(file),
    env: {PATH: process.env.PATH, LANG: 'C.UTF-8', LANGUAGE: language},
    encoding: 'utf8',
  });
  if (run.status !== 0 && run.status !== 1) throw new Error(`fdpreserve-explain --lossless --repair ${file}: exit ${run.status}`);
  const lines = run.stdout.split('\n').slice(0, -1);
  const label = path.basename(file);
  const summary = lines.findIndex((line) => line.startsWith(`${label}: `));
  return lines.slice(summary + 1).map((line) => {
    const located = line.slice(label.length).match(/^:(\d+): (.*)$/);
    return located ? {line: Number(located[1]), sentence: located[2]} : {line: 0, sentence: line.slice(label.length + 2)};
  });
}

// What the join's panels show.
function joinPanelState() {
  const text = (id) => document.getElementById(id).textContent;
  const shown = (id) => !document.getElementById(id).hidden;
  return {
    joined: shown('join'),
    answer: document.getElementById('join').dataset.answer,
    claim: text('join-text'),
    steps: [...document.querySelectorAll('#join-steps > li')].map((item) => ({
      line: Number(item.dataset.line), sentence: item.querySelector('.step').textContent})),
    tableau: shown('tableau-box'),
    head: [...document.querySelectorAll('#tableau thead th')].map((cell) => `${cell.scope}:${cell.textContent}`),
    rows: [...document.querySelectorAll('#tableau tbody tr')].map((row) => [...row.children].map((cell) =>
      `${cell.tagName === 'TH' ? `${cell.scope}:` : cell.className === 'distinguished' ? '=' : ''}${cell.textContent}`)),
    cut: shown('tableau-cut') ? text('tableau-cut') : null,
    rule: shown('join-rule') ? text('join-rule') : null,
    key: shown('join-key') ? text('join-key') : null,
    repair: shown('repair'),
    repairWords: [...document.querySelectorAll('#repair-words > li')].map((item) => item.textContent),
    repairSchemas: [...document.querySelectorAll('#repair-schemas > li')].map((item) =>
      [...item.querySelectorAll('.name')].map((name) => name.textContent)),
    apply: shown('repair') && shown('apply-repair'),
    applyKey: shown('repair') && shown('apply-key'),
    box: document.getElementById('design').value,
  };
}

// The join's panels on the two examples of the join, in both languages:
// the command's sentences (--lossless --repair), a lossy join's tableau
// as a table whose headers are the names and whose cells are the JSON's
// counterexample (a distinguished value the column's name, marked), a
// lossless one's steps at their dependencies' lines, the rule for two
// schemas, the schemas to add; the language switch changes the words
// only. Then the proposal applied with one key press and one click: the
// text box gains the schema lines, and the check again says preserving,
// its JSON the command's on the new text. A tableau larger than what is
// drawn is cut, and a sentence says how much. The audit on every state.
async function joinPanels(page) {
  const examples = await page.$$eval('#example option', (options) => options.map((option) => option.textContent));
  let shown = await page.evaluate(shownState);
  const choose = async (name) => {
    await page.select('#example', String(examples.indexOf(name)));
    shown = await checkedOn(page, shown.id);
    return shown;
  };
  const switchTo = async (language) => {
    if (language === shown.language) return;
    await page.click(`[data-language="${language}"]`);
    shown = await checkedOn(page, shown.id);
  };
  for (const [name, press] of [['lossy_join.txt', 'Enter'], ['lossless_chase.txt', 'click']]) {
    const file = path.join(options.source, 'examples', name);
    const text = fs.readFileSync(file, 'utf8');
    await switchTo('hu');
    await choose(name);
    assert.equal((await page.evaluate(joinPanelState)).box, text, `${name}: the page's example is the file`);
    const report = nativeExplanation(tools, file, JOIN_OPTIONS);
    let before = null;
    for (const language of ['hu', 'en']) {
      const label = `${name} (${language})`;
      await switchTo(language);
      const state = await page.evaluate(joinPanelState);
      const lines = commandJoin(file, language);
      assert.equal(state.joined, true, `${label}: the join's panel`);
      assert.equal(state.answer, report.lossless.answer, `${label}: the answer`);
      assert.equal(state.claim, lines[0].sentence, `${label}: the chase's sentence`);
      let at = 1;
      if (report.lossless.answer === 'lossless') {
        assert.deepEqual(state.steps, lines.slice(1, 1 + report.lossless.steps.length), `${label}: the steps`);
        assert.deepEqual(state.steps.map((step) => step.line), report.lossless.steps.map((step) => step.dependency));
        assert.equal(state.tableau, false, `${label}: no tableau`);
        at += report.lossless.steps.length;
      } else {
        const {names, rows} = report.lossless.instance;
        const lineWord = language === 'hu' ? (n) => `${n}. sor` : (n) => `line ${n}`;
        assert.deepEqual(state.head, ['col:' + (language === 'hu' ? 'Séma' : 'Schema'), ...names.map((n) => `col:${n}`)],
          `${label}: the tableau's column headers`);
        assert.deepEqual(state.rows, rows.map((row, i) => [`row:${lineWord(report.schemas[i].line)}`,
          ...row.map((value, c) => (value === names[c] ? `=${value}` : value))]), `${label}: the tableau's rows`);
        assert.equal(state.cut, null, `${label}: a small tableau is drawn whole`);
        assert.deepEqual(state.steps, [], `${label}: no steps`);
        at += 1 + rows.length;  // the command's columns and rows, drawn as the table
      }
      const rule = report.lossless.two_schemas ? lines[at++].sentence : null;
      assert.equal(state.rule, rule, `${label}: the rule for two schemas`);
      assert.equal(state.key, null, `${label}: the key's sentence is the repair panel's under a not-preserving verdict`);
      assert.equal(state.repair, true, `${label}: the repair under a not-preserving verdict`);
      assert.deepEqual(state.repairWords, lines.slice(at).map((line) => line.sentence), `${label}: the repair's sentences`);
      assert.deepEqual(state.repairSchemas, report.repair.add, `${label}: the schemas to add`);
      assert.equal(state.apply, true, `${label}: the proposal's button`);
      assert.equal(state.applyKey, false, `${label}: no key to add to a lossless repair`);
      // Another language: the same answer, only its words changed.
      if (before !== null) {
        const values = (rows) => rows.map((row) => row.slice(1));
        assert.deepEqual(values(state.rows), values(before.rows), `${label}: the tableau's values stay`);
        assert.deepEqual(state.repairSchemas, before.repairSchemas, `${label}: the proposal stays`);
        assert.equal(state.box, before.box, `${label}: the text box stays`);
        assert.notEqual(state.claim, before.claim, `${label}: the sentence is in the other language`);
      }
      before = state;
      await expectOneLanguage(page, language, `${label}, the join's panels`);
      await audit(page, `the join's panels, ${name}, ${language === 'hu' ? 'Hungarian' : 'English'}`);
    }
    // One press: the schema lines before the first empty line, a check
    // that says preserving, the focus on the verdict.
    const added = report.repair.add.map((schema) => schema.join(','));
    const [schemas, ...rest] = text.split('\n\n');
    const expected = [schemas, ...added].join('\n') + '\n\n' + rest.join('\n\n');
    if (press === 'click') {
      await page.click('#apply-repair');
    } else {
      await page.focus('#apply-repair');
      await page.keyboard.press(press);
    }
    const repaired = await checkedOn(page, shown.id);
    shown = repaired;
    const state = await page.evaluate(joinPanelState);
    assert.equal(state.box, expected, `${name}: the text box gains the proposal`);
    assert.match(repaired.className, / preserving/, `${name}: repaired, preserving`);
    assert.equal(state.repair, false, `${name}: no repair under a preserving verdict`);
    assert.equal(state.answer, report.repair.lossless ? 'lossless' : 'lossy', `${name}: the repaired join as the repair said`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'verdict', `${name}: the focus on the verdict`);
    const file2 = scratchFile(Buffer.from(expected), `repaired-${name}`);
    assert.deepEqual(JSON.parse(repaired.json), {...nativeExplanation(tools, file2, JOIN_OPTIONS), file: 'input.txt'},
      `${name}: the repaired design's explanation`);
    await audit(page, `${name} repaired, ${repaired.language === 'hu' ? 'Hungarian' : 'English'}`);
  }

  // The join's work is part of the check: a check of the slowest kind of
  // design within the join's bounds (its join the slow part) is abandoned
  // for an example, its worker replaced, and another is ended by Stop.
  {
    const slow = scratchFile(generatedDesign(24 << 10, 7), 'join-abandoned.txt');
    let workers = 0;
    const counted = () => ++workers;
    page.on('workercreated', counted);
    try {
      await (await page.$('#file')).uploadFile(slow);
      await page.waitForFunction(() => document.body.dataset.state === 'busy');
      await page.select('#example', String(examples.indexOf('lossy_join.txt')));
      shown = await checkedOn(page, shown.id);
      assert.ok(workers >= 1, 'the check with its join abandoned: its worker replaced');
      const state = await page.evaluate(joinPanelState);
      assert.equal(state.claim, commandJoin(path.join(options.source, 'examples/lossy_join.txt'), shown.language)[0].sentence,
        'the check with its join abandoned: the example\'s join shown');
      const replaced = workers;
      await (await page.$('#file')).uploadFile(slow);
      await page.waitForFunction(() => document.body.dataset.state === 'busy');
      await page.click('#stop');
      shown = await checkedOn(page, shown.id, 5000);
      assert.equal(shown.reason, 'stopped', 'the check with its join stopped');
      assert.equal((await page.evaluate(joinPanelState)).joined, false, 'a stopped check: no join panel');
      await waitFor(() => workers > replaced, 'Stop replaces the worker busy with the join', 5000);
    } finally {
      page.off('workercreated', counted);
    }
  }

  // A repair whose join stays lossy: the second button adds the key schema
  // too, and the design checked again is preserving and lossless.
  {
    const text = 'A,B\nC,D\n\nA->C\n\n';
    const file = scratchFile(Buffer.from(text), 'lossy-repair.txt');
    const report = nativeExplanation(tools, file, JOIN_OPTIONS);
    assert.equal(report.repair.lossless, false, 'a lossy repair: the command says so');
    await page.$eval('#design', (box, value) => {
      box.value = value;
      box.dispatchEvent(new Event('input'));
    }, text);
    // While the input is edited, the proposal shown is an older answer's.
    assert.equal(await page.$eval('#apply-repair', (button) => button.disabled), true, 'a proposal while editing');
    shown = await checkedOn(page, shown.id);
    assert.equal(await page.$eval('#apply-repair', (button) => button.disabled), false, 'a proposal once checked');
    let state = await page.evaluate(joinPanelState);
    assert.deepEqual(state.repairWords, commandJoin(file, shown.language).slice(-2).map((line) => line.sentence),
      'a lossy repair: its sentences, the key named');
    assert.equal(state.apply && state.applyKey, true, 'a lossy repair: both buttons');
    await audit(page, `a lossy repair, ${shown.language === 'hu' ? 'Hungarian' : 'English'}`);
    await page.focus('#apply-key');
    await page.keyboard.press('Space');
    shown = await checkedOn(page, shown.id);
    state = await page.evaluate(joinPanelState);
    const expected = ['A,B', 'C,D', ...report.repair.add.map((schema) => schema.join(',')), report.repair.key.join(','),
      '', 'A->C', '', ''].join('\n');
    assert.equal(state.box, expected, 'a lossy repair: the schemas and the key in the text box');
    assert.match(shown.className, / preserving/, 'a lossy repair and its key: preserving');
    assert.equal(state.answer, 'lossless', 'a lossy repair and its key: lossless');
  }

  // A picked file: the proposal is offered when the text box shows the file
  // as it reads, not when it holds CRs, which the box turns into line ends.
  for (const [ends, offered] of [['\n', true], ['\r\n', false]]) {
    const text = fs.readFileSync(path.join(options.source, 'examples/lossy_join.txt'), 'utf8').replaceAll('\n', ends);
    const file = scratchFile(Buffer.from(text), `picked-${offered ? 'lf' : 'crlf'}.txt`);
    await (await page.$('#file')).uploadFile(file);
    shown = await checkedOn(page, shown.id);
    const state = await page.evaluate(joinPanelState);
    assert.equal(state.repair, true, `a picked file (${JSON.stringify(ends)}): the repair panel`);
    assert.equal(state.apply, offered, `a picked file (${JSON.stringify(ends)}): the proposal's button`);
  }

  // A preserving design whose join is lossy: no repair panel, and the join's
  // panel names the key schema that makes it lossless, in the command's words.
  {
    const text = 'A,B\nB,C\n\nA->A\n\n';
    const file = scratchFile(Buffer.from(text), 'preserving-lossy.txt');
    await page.$eval('#design', (box, value) => {
      box.value = value;
      box.dispatchEvent(new Event('input'));
    }, text);
    shown = await checkedOn(page, shown.id);
    const state = await page.evaluate(joinPanelState);
    assert.match(shown.className, / preserving/, 'preserving, lossy: the verdict');
    assert.equal(state.answer, 'lossy', 'preserving, lossy: the join');
    assert.equal(state.repair, false, 'preserving, lossy: no repair panel');
    assert.equal(state.key, commandJoin(file, shown.language).at(-1).sentence, 'preserving, lossy: the key\'s sentence');
    assert.match(state.key, /\(A,B,C\)/, 'preserving, lossy: the key schema');
    await audit(page, `preserving and lossy, ${shown.language === 'hu' ? 'Hungarian' : 'English'}`);
  }

  // A tableau of 30 rows and 60 columns: the first 20 rows and 12 columns drawn.
  const wide = Array.from({length: 30}, (_, i) => `a${i},b${i}`).join('\n') + '\n\na0->b1\n\n';
  await page.$eval('#design', (box) => {
    box.value = '';
    box.dispatchEvent(new Event('input'));
  });
  await page.focus('#design');
  await page.keyboard.type(wide);
  shown = await checkedOn(page, shown.id);
  for (const language of ['en', 'hu']) {
    await switchTo(language);
    const state = await page.evaluate(joinPanelState);
    assert.equal(state.answer, 'lossy', 'the wide tableau: lossy');
    assert.equal(state.rows.length, 20, 'the wide tableau: 20 rows drawn');
    assert.equal(state.head.length, 13, 'the wide tableau: 12 columns drawn');
    assert.ok(state.rows.every((row) => row.length === 13), 'the wide tableau: 12 cells a row');
    assert.match(state.cut, language === 'en' ? /first 20 of the tableau’s 30 rows and the first 12 of its 60 columns/
      : /30 sorából az első 20, 60 oszlopából az első 12/, `the wide tableau (${language}): what is not drawn`);
    await expectOneLanguage(page, language, `the wide tableau (${language})`);
    await audit(page, `a tableau cut, ${language === 'hu' ? 'Hungarian' : 'English'}`);
  }
  log('join: the lossy and the lossless example in both languages, the command\'s sentences, the tableau, ' +
    'each proposal applied (by Enter, by a click) and checked again preserving; a check with its join abandoned ' +
    'and another stopped; a lossy repair\'s key added by Space; a picked file\'s button; the key under a ' +
    'preserving, lossy verdict; a 30x60 tableau cut to 20x12');
}

// A paste past the text box's limit is checked without entering it, and
// the page says so and offers the file picker.
async function largePaste(page, checked, lastId) {
  const bytes = generatedDesign(400 * 1024, 5);
  const file = scratchFile(bytes, 'pasted.txt');
  const before = await lastId();
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', text);
    const box = document.getElementById('design');
    box.value = '';
    box.focus();
    box.dispatchEvent(new ClipboardEvent('paste', {clipboardData: transfer, bubbles: true, cancelable: true}));
  }, bytes.toString('utf8'));
  const shown = await checked(before);
  assert.equal(shown.outputVerdict, verdictOf(nativeOutput(tools, file)), 'the pasted design');
  assert.equal(shown.shown.length, 100, 'the pasted design: its first answers shown');
  // Too big to trace with the check: no disclosure, and the page says why.
  assert.equal(await page.$$eval('#dependencies details', (nodes) => nodes.length), 0, 'the pasted design: no trace');
  assert.match(await page.$eval('#counts', (node) => node.textContent), /fdpreserve-explain --trace/);
  // Past the join's bounds too: no panel, and a note that says which command answers.
  assert.equal(shown.joined, false, 'the pasted design: no join panel');
  assert.equal(await page.$eval('#repair', (node) => node.hidden), true, 'the pasted design: no repair panel');
  assert.match(await page.$eval('#join-note', (node) => node.hidden ? '' : node.textContent), /fdpreserve-explain --lossless --repair/);
  assert.equal(await page.$eval('#design', (box) => box.value.length), 0, 'the paste stays out of the box');
  assert.match(await page.$eval('#source-note', (node) => node.textContent), new RegExp(`${bytes.length} bájt`));
  assert.equal(await page.$eval('#open-instead', (node) => node.hidden), false, 'the file picker is offered');
  // Text that fills the box past the limit another way leaves it too.
  const next = await lastId();
  await page.$eval('#design', (box, text) => {
    box.value = text;
    box.dispatchEvent(new Event('input'));
  }, bytes.toString('utf8'));
  const moved = await checked(next);
  assert.equal(moved.outputVerdict, shown.outputVerdict, 'the same design, moved out of the box');
  assert.equal(await page.$eval('#design', (box) => box.value.length), 0, 'the box is emptied');
  log(`large paste: ${bytes.length} bytes checked without the text box`);
}

// The page opened from its folder, as a student opens the unpacked site:
// the same answers, from a worker made of the inlined scripts.
async function fromFolder() {
  const page = await newPage(['hu-HU', 'hu']);
  await page.goto(`file://${unpackedSite()}/index.html`);
  const opening = await checkedOn(page, 0);
  assert.equal(opening.reason, null, 'file://: the opening example');
  assert.equal(opening.verdict, 'függőségőrző');
  assert.equal(opening.runner, 'inline-worker', 'file://: a worker from the inlined scripts');
  const fixture = path.join(options.source, 'examples/street_city_zip.txt');
  const input = await page.$('#file');
  await input.uploadFile(fixture);
  const shown = await checkedOn(page, opening.id);
  assert.equal(shown.outputVerdict, verdictOf(nativeOutput(tools, fixture)), 'file://: a picked file');
  assert.deepEqual(JSON.parse(shown.json), nativeExplanation(tools, fixture, JOIN_OPTIONS), 'file://: the explanation');
  log(`file://: checked by the ${shown.runner}`);
  // Stop by the keyboard here, by the mouse over HTTP.
  await abandoned(page, 'file://', async (selector) => {
    await page.focus(selector);
    await page.keyboard.press('Enter');
  });
  await page.close();
  return shown;
}

// The site as a student gets it: the release artefact unpacked, or the
// built folder when there is no artefact or no unzip.
function unpackedSite() {
  if (!options.zip || !fs.existsSync(options.zip)) return options.site;
  const target = path.join(scratchDir(), 'artefact');
  const unzip = spawnSync('unzip', ['-q', options.zip, '-d', target]);
  if (unzip.error || unzip.status !== 0) {
    log(`file://: the built folder (unzip: ${unzip.error ?? unzip.status})`);
    return options.site;
  }
  log(`file://: ${path.basename(options.zip)} unpacked`);
  return path.join(target, path.basename(options.zip, '.zip'));
}

// A site missing its module, and a browser without WebAssembly: the page
// says it cannot check, instead of waiting for ever. No console watch: the
// missing files are the point.
async function cannotRun() {
  const broken = path.join(scratchDir(), 'broken-site');
  fs.mkdirSync(broken);
  for (const name of fs.readdirSync(options.site)) {
    if (!['fdpreserve.js', 'inline_worker.js'].includes(name)) fs.copyFileSync(path.join(options.site, name), path.join(broken, name));
  }
  const cases = [
    ['a site without its module', `file://${broken}/index.html`, () => {}, /modul nem indult el/],
    ['no WebAssembly', `${origin}/index.html`, () => {
      delete window.WebAssembly;
    }, /nem futtat WebAssemblyt/],
  ];
  for (const [label, url, setUp, message] of cases) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'languages', {get: () => ['hu']}));
    await page.evaluateOnNewDocument(setUp);
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.state === 'done' && !document.getElementById('notice').hidden,
      {timeout: 30000});
    assert.match(await page.$eval('#notice', (node) => node.textContent), message, label);
    assert.equal(await page.$eval('#verdict-text', (node) => node.textContent), '—', `${label}: no verdict`);
    await page.close();
  }
}

// Where no worker can start at all, the checker runs on the page's thread,
// with the same answers, and the page says so.
async function withoutWorkers(expected) {
  const page = await newPage(['hu-HU', 'hu']);
  await page.evaluateOnNewDocument(() => {
    window.Worker = function Worker() {
      throw new DOMException('workers are off', 'SecurityError');
    };
  });
  await page.goto(`${origin}/index.html`);
  const opening = await checkedOn(page, 0);
  assert.equal(opening.runner, 'main-thread');
  const notice = await page.$eval('#notice', (node) => node.textContent);
  assert.match(notice, /saját szálán/);
  assert.match(notice, /nem állítható le/, 'main thread: the notice says a check cannot be stopped');
  // Nothing can interrupt a check on the page's thread: no Stop button
  // shows at any moment of one.
  await page.evaluate(() => {
    window.stopShown = 0;
    const stop = document.getElementById('stop');
    new MutationObserver(() => {
      if (!stop.hidden) ++window.stopShown;
    }).observe(stop, {attributes: true});
  });
  const input = await page.$('#file');
  await input.uploadFile(path.join(options.source, 'examples/street_city_zip.txt'));
  const shown = await checkedOn(page, opening.id);
  assert.equal(shown.json, expected.json, 'main thread: the explanation');
  assert.deepEqual(shown.sentences, expected.sentences, 'main thread: the sentences');
  assert.equal(await page.evaluate(() => window.stopShown), 0, 'main thread: a Stop button was shown');
  assert.equal(await page.$eval('#stop', (node) => node.hidden), true, 'main thread: no Stop button');
  await audit(page, 'main thread, notice shown');
  await page.close();
}

// A first visit follows the browser's language, and the choice is kept for
// the next; at a phone's width the verdict comes into view when it changes;
// the audit finds nothing on the first load and on both answers in both
// languages.
async function firstVisit() {
  const context = await browser.createBrowserContext();
  const page = await newPage(['en-US', 'en'], context);
  await page.setViewport({width: 1280, height: 900});
  await page.goto(`${origin}/index.html`);
  let shown = await checkedOn(page, 0);
  assert.equal(shown.language, 'en', 'an English browser gets English first');
  assert.equal(shown.verdict, 'dependency-preserving');
  await expectOneLanguage(page, 'en', 'first visit');
  await audit(page, 'first load, English');
  await page.select('#example', '1');
  shown = await checkedOn(page, shown.id);
  assert.equal(shown.verdict, 'not dependency-preserving');
  await audit(page, 'not preserving, English');
  await page.click('[data-language="hu"]');
  shown = await checkedOn(page, shown.id);
  await audit(page, 'not preserving, Hungarian');
  await page.select('#example', '0');
  shown = await checkedOn(page, shown.id);
  await audit(page, 'preserving, Hungarian');
  // The next visit keeps Hungarian although the browser asks for English.
  await page.reload();
  shown = await checkedOn(page, 0);
  assert.equal(shown.language, 'hu', 'the choice is kept across visits');
  await expectOneLanguage(page, 'hu', 'the next visit');
  await audit(page, 'first load, Hungarian');

  // A phone: the verdict stands below the input, and comes into view.
  await page.setViewport({width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  await page.reload();
  shown = await checkedOn(page, 0);
  await page.evaluate(() => window.scrollTo(0, 0));
  const start = await page.$eval('#verdict', (node) => node.getBoundingClientRect().top + window.scrollY);
  await page.select('#example', '1');
  shown = await checkedOn(page, shown.id);
  const box = await page.$eval('#verdict', (node) => {
    const rect = node.getBoundingClientRect();
    return {top: rect.top, bottom: rect.bottom, height: window.innerHeight};
  });
  assert.ok(box.top >= 0 && box.bottom <= box.height, `the verdict in view on a phone: ${JSON.stringify(box)}`);
  // Another example with the same verdict: a new answer, in view again.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.select('#example', '3');
  const same = await checkedOn(page, shown.id);
  assert.equal(same.className, shown.className, 'the same verdict');
  const again = await page.$eval('#verdict', (node) => node.getBoundingClientRect().top);
  assert.ok(again >= 0 && again < 667, `the same verdict again in view: ${again}`);
  log(`phone 375x667: the verdict starts at ${start.toFixed(0)} CSS px and is brought into view (top ${box.top.toFixed(0)})`);
  await audit(page, 'phone, not preserving');
  await context.close();
}

// A check that takes long on a small input, on a Hungarian page that has
// answered: a new input gets its own answer at once, the running check
// abandoned with its worker; the Stop button, shown only while a check
// runs, ends one with nothing waiting, and the page goes on with a fresh
// worker of the same kind. `press` presses a button (mouse or keyboard).
async function abandoned(page, label, press) {
  // A check of seconds whatever the engine's shortcuts: a design of 20 MB,
  // whose reading alone keeps the worker busy.
  const slow = scratchFile(generatedDesign(20 << 20, 13), 'slow.txt');
  const runner = await page.evaluate(() => document.body.dataset.runner);
  let workers = 0;
  const counted = () => ++workers;
  page.on('workercreated', counted);
  const input = await page.$('#file');
  const lastId = () => page.evaluate(() => Number(document.getElementById('verdict').dataset.check || 0));
  const stopHidden = () => page.$eval('#stop', (node) => node.hidden);
  try {
    assert.equal(await stopHidden(), true, `${label}: Stop shows only while a check runs`);
    await input.uploadFile(slow);
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    assert.equal(await stopHidden(), false, `${label}: Stop shows while a check runs`);
    await audit(page, `${label}, a check running, Stop shown`);
    // A new input, typed: a check of seconds left behind, the
    // not-preserving answer of the typed design shown in a few seconds.
    const text = fs.readFileSync(path.join(options.source, 'examples/street_city_zip.txt'), 'utf8');
    const before = await lastId();
    const typedAt = Date.now();
    await page.$eval('#design', (box) => {
      box.value = '';
      box.dispatchEvent(new Event('input'));
    });
    await page.focus('#design');
    await page.keyboard.type(text);
    const typed = await checkedOn(page, before, 20000);
    const answeredMs = Date.now() - typedAt;
    assert.equal(typed.verdict, 'nem függőségőrző', `${label}: the new input is answered, not the abandoned one`);
    const explained = nativeExplanation(tools, scratchFile(Buffer.from(text), 'typed.txt'), JOIN_OPTIONS);
    if (explained !== null) assert.deepEqual(JSON.parse(typed.json), {...explained, file: 'input.txt'}, `${label}: the typed explanation`);
    assert.ok(workers >= 1, `${label}: the worker busy with the abandoned check is replaced`);
    assert.equal(typed.runner, runner, `${label}: a worker of the same kind`);
    assert.equal(await stopHidden(), true, `${label}: Stop goes once nothing runs`);

    // Stop: the check ends at once, nothing is shown as its answer, and the
    // focus goes to Check.
    const restarts = workers;
    const stopAt = await lastId();
    await input.uploadFile(slow);
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    await press('#stop');
    const stopped = await checkedOn(page, stopAt, 5000);
    assert.equal(stopped.reason, 'stopped', `${label}: stopped`);
    assert.equal(stopped.outputVerdict, null, `${label}: no verdict for a stopped check`);
    assert.deepEqual(stopped.shown, [], `${label}: no dependencies for a stopped check`);
    assert.match(await page.$eval('#status', (node) => node.textContent), /leállította/);
    assert.equal(await stopHidden(), true, `${label}: Stop goes once nothing runs`);
    assert.equal(await page.$eval('#download', (node) => node.disabled), true, `${label}: no answer to download`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'check', `${label}: the focus goes to Check`);
    await waitFor(() => workers > restarts, `${label}: Stop replaces the busy worker`, 5000);
    await audit(page, `${label}, a check stopped`);
    // Another language: the stopped check's words, and no new check.
    await page.click('[data-language="en"]');
    assert.equal(await page.$eval('#status', (node) => node.textContent), 'The check was stopped. Check starts it again.');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'done', `${label}: a language switch starts no check`);
    await expectOneLanguage(page, 'en', `${label}, a check stopped`);
    await page.click('[data-language="hu"]');
    assert.match(await page.$eval('#status', (node) => node.textContent), /leállította/);
    assert.equal(await lastId(), stopped.id, `${label}: the stopped check is not run again`);
    const after = await lastId();
    await input.uploadFile(path.join(options.source, 'examples/street_city_zip.txt'));
    const goesOn = await checkedOn(page, after);
    assert.equal(goesOn.verdict, 'nem függőségőrző', `${label}: the page goes on after Stop`);
    assert.equal(goesOn.runner, runner, `${label}: by a worker of the same kind`);
    log(`${label}: a ${fs.statSync(slow).size}-byte check abandoned for a typed input, answered in ${answeredMs} ms ` +
      `(typing included); another stopped; ${workers} workers started`);
  } finally {
    page.off('workercreated', counted);
  }
}

// An input that the module cannot hold: a clear message, then a fresh
// module that checks the next input.
async function oversized(page, pick, checked, lastId) {
  const design = oversizedDesign();
  const file = scratchFile(design, 'oversized.txt');
  let workers = 0;
  const counter = () => ++workers;
  page.on('workercreated', counter);
  const refused = await pick(file);
  assert.equal(refused.reason, 'too-big', 'the oversized input must be refused');
  // The worker that grew its memory for the refused input goes, with it.
  await waitFor(() => workers > 0, 'a fresh worker after the refusal');
  page.off('workercreated', counter);
  const message = await page.$eval('#status', (node) => node.textContent);
  assert.match(message, /túl nagy/);
  assert.equal(await page.$eval('#download', (node) => node.disabled), true);
  const next = await pick(path.join(options.source, 'examples/street_city_zip.txt'));
  assert.equal(next.reason, null, 'the page must go on after a refusal');
  assert.equal(next.verdict, 'nem függőségőrző');
  log(`oversized: ${design.length} bytes refused, its worker replaced, the next input checked by the new one`);
  void lastId;
}

// Many lost dependencies that each reach every name of one wide schema: a
// small file whose explanation does not fit in the module's 2 GiB.
function oversizedDesign() {
  const width = 8000;
  const names = Array.from({length: width}, (_, i) => `a${i}`);
  const lines = [names.join(','), ''];
  for (let i = 0; i + 1 < width; ++i) lines.push(`a${i}->a${i + 1}`);
  for (let j = 0; j < width; ++j) lines.push(`a0->b${j}`);
  lines.push('', '');
  return Buffer.from(lines.join('\n'));
}

// The 1 MB design against the native run of the same code on bytes in
// memory, the fastest of five each; while the worker checks the 20 MB
// design, the page must answer a click.
async function timings(page, pick, checked) {
  const small = scratchFile(generatedDesign(1 << 20, 7), 'design-1mb.txt');
  const native = nativePageTime(tools, small, 5);
  let first = await pick(small);
  await expectSame(first, small);
  let best = first.shownMs;
  let module = first.checkedMs;
  for (let run = 1; run < 5; ++run) {
    const before = first.id;
    await page.click('#check');
    first = await checked(before);
    best = Math.min(best, first.shownMs);
    module = Math.min(module, first.checkedMs);
  }
  log(`1 MB design (${fs.statSync(small).size} bytes), fastest of 5: page ${best.toFixed(1)} ms (request to result ` +
    `shown; the module's call alone ${module.toFixed(1)} ms), native in-memory ${native.best_ms.toFixed(1)} ms, ` +
    `ratio ${(best / native.best_ms).toFixed(2)}`);

  // The slowest kind of design found within the join's bounds: its check
  // answers the join questions too.
  const joinedFile = scratchFile(generatedDesign(24 << 10, 7), 'design-joined.txt');
  const nativeJoined = nativePageTime(tools, joinedFile, 5);
  assert.equal(nativeJoined.joined, true, 'the 28 KB design is within the join\'s bounds');
  let joined = await pick(joinedFile);
  await expectSame(joined, joinedFile);
  assert.equal(joined.joined, true, 'the 28 KB design: the join\'s panel');
  let joinedBest = joined.shownMs;
  for (let run = 1; run < 5; ++run) {
    const before = joined.id;
    await page.click('#check');
    joined = await checked(before);
    joinedBest = Math.min(joinedBest, joined.shownMs);
  }
  log(`join within its bounds: a ${fs.statSync(joinedFile).size}-byte design, fastest of 5: page ${joinedBest.toFixed(1)} ms ` +
    `(request to result shown), native in-memory ${nativeJoined.best_ms.toFixed(1)} ms, ratio ` +
    `${(joinedBest / nativeJoined.best_ms).toFixed(2)}; drawn: ${await page.$$eval('#tableau tbody tr', (rows) => rows.length)} ` +
    `rows of its tableau`);

  const big = scratchFile(generatedDesign(20 << 20, 11), 'design-20mb.txt');
  const nativeBig = nativePageTime(tools, big, 1);
  // Tasks of 50 ms or more on the page's main thread, as the browser
  // reports them: a frozen page would show one as long as the check.
  await page.evaluate(() => {
    window.longTasks = [];
    window.longTaskObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    });
    window.longTaskObserver.observe({entryTypes: ['longtask']});
  });
  const before = Number(await page.$eval('#verdict', (node) => node.dataset.check));
  const input = await page.$('#file');
  await input.uploadFile(big);
  // While the worker is busy, the page still answers a click.
  await page.waitForFunction(() => document.body.dataset.state === 'busy');
  await page.click('[data-language="en"]');
  const stillBusy = await page.evaluate(() => document.body.dataset.state === 'busy');
  assert.equal(await page.$eval('#result-heading', (node) => node.textContent), 'Result');
  await page.click('[data-language="hu"]');
  const shown = await checked(before);
  const longTasks = await page.evaluate(() => {
    window.longTaskObserver.disconnect();
    return window.longTasks;
  });
  await expectSame(shown, big);
  log(`20 MB design (${fs.statSync(big).size} bytes): page ${shown.shownMs.toFixed(0)} ms (module ${shown.checkedMs.toFixed(0)} ms), native in-memory ` +
    `${nativeBig.best_ms.toFixed(0)} ms; long tasks on the page's main thread: ${longTasks.length ? `${longTasks.length}, the longest ${Math.max(...longTasks).toFixed(0)} ms` : 'none'}; a click answered ` +
    `${stillBusy ? 'while the worker was busy' : '(the check was over first)'}`);
}

async function expectSame(shown, file) {
  assert.equal(shown.reason, null, `${file}: refused`);
  assert.equal(shown.verdict, verdictOf(nativeOutput(tools, file)), `${file}: verdict`);
}

try {
  await main();
  assert.deepEqual(problems, [], 'console errors, page errors or failed requests');
  log(`accessibility audits without a violation: ${audits.join('; ')}`);
  log('browser test: passed');
} finally {
  await browser.close();
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(profile, {recursive: true, force: true});
  if (options.log) fs.writeFileSync(options.log, `${logLines.join('\n')}\n`);
}
