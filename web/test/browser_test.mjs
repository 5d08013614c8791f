// SPDX-License-Identifier: MIT
// The page in Debian's chromium, driven by puppeteer-core, served from
// node's own http on 127.0.0.1 (port 0, closed at the end). For every
// fixture, picked as raw bytes and, when a text box can hold it, typed: the
// verdict shown and the bytes downloaded equal fdpreserve's output, and the
// explanation shown equals fdpreserve-explain's. Then drag and drop,
// non-ASCII names, the English switch, an input too big for the module, the
// console, a screenshot, and the timings set against the native run of the
// same code (logged, not asserted).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import {
  fixtures, generatedDesign, nativeExplanation, nativeOutput, nativePageTime, nativeTools, parseArgs, scratchDir,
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

async function main() {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  watchConsole('page', page);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('workercreated', (worker) => watchConsole('worker', worker));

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

  // A check is over once the body says done and the verdict carries an id
  // newer than `after`.
  async function checked(after) {
    await page.waitForFunction((last) => document.body.dataset.state === 'done' &&
      Number(document.getElementById('verdict').dataset.check || 0) > last, {timeout: 60000}, after);
    return page.evaluate(() => ({
      id: Number(document.getElementById('verdict').dataset.check),
      verdict: document.getElementById('verdict-text').textContent,
      className: document.getElementById('verdict').className,
      reason: document.getElementById('status').dataset.reason || null,
      json: document.getElementById('json').textContent,
      shown: [...document.querySelectorAll('#dependencies > li')].map((li) => li.className),
      shownMs: Number(document.getElementById('verdict').dataset.shownMs),
      checkedMs: Number(document.getElementById('verdict').dataset.checkedMs),
    }));
  }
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
    assert.equal(shown.verdict, verdictOf(expected), `${label}: verdict`);
    assert.match(shown.className, expected.includes(Buffer.from('nem f\xfcgg', 'latin1')) ? /not-preserving/ : / preserving/);
    const downloaded = await downloadOf('#download');
    assert.ok(downloaded.bytes.equals(expected), `${label}: the downloaded bytes differ from fdpreserve's output`);
    const report = JSON.parse(shown.json);
    const explained = nativeExplanation(tools, file);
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

  // The English switch: labels and the gloss of the verdict change, the
  // verdict itself stays the command's.
  {
    await page.click('[data-language="en"]');
    const heading = await page.$eval('#result-heading', (node) => node.textContent);
    assert.equal(heading, 'Result');
    const gloss = await page.$eval('#verdict-gloss', (node) => node.textContent);
    assert.match(gloss, /dependency-preserving/);
    assert.equal(await page.$eval('html', (node) => node.lang), 'en');
    await page.click('[data-language="hu"]');
    assert.equal(await page.$eval('#result-heading', (node) => node.textContent), 'Eredmény');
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
    const labelled = await page.$$eval('button, select, textarea, input', (nodes) => nodes.filter((node) =>
      !(node.labels?.length || node.textContent.trim() || node.getAttribute('aria-label'))).map((node) => node.id));
    assert.deepEqual(labelled, [], 'controls without a label');
  }

  await abandoned(page, type, pick, checked, lastId);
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
    // A phone's viewport reloads the page: wait for its first check.
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2, isMobile: true});
    await page.waitForFunction(() => document.body.dataset.state === 'done');
    await page.screenshot({path: path.join(path.dirname(options.log || scratchDir()), 'screenshot-phone.png'), fullPage: true});
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1);
    assert.equal(overflow, false, 'the page is wider than a phone');
  }
}

// A check that takes long on a small input: a new input gets its own answer
// at once, the running check abandoned with its worker; the Stop button,
// shown only while a check runs, ends one with nothing waiting, and the
// page goes on with a fresh worker.
async function abandoned(page, type, pick, checked, lastId) {
  const hub = scratchFile(hubDesign(1000), 'hub.txt');
  let workers = 0;
  const counted = () => ++workers;
  page.on('workercreated', counted);
  const input = await page.$('#file');
  try {
    assert.equal(await page.$eval('#stop', (node) => node.hidden), true, 'Stop shows only while a check runs');
    await input.uploadFile(hub);
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    const typedAt = Date.now();
    const typed = await type('A,B\n\nA->B\n\n');
    assert.equal(typed.verdict, 'függőségőrző', 'the new input is answered, not the abandoned one');
    assert.ok(workers >= 1, 'the worker busy with the abandoned check is replaced');
    log(`abandoned: a ${fs.statSync(hub).size}-byte check abandoned, the new input answered in ${Date.now() - typedAt} ms`);

    const before = await lastId();
    const restarts = workers;
    await input.uploadFile(hub);
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    assert.equal(await page.$eval('#stop', (node) => node.hidden), false, 'Stop shows while a check runs');
    await page.click('#stop');
    await page.waitForFunction((last) => document.body.dataset.state === 'done' &&
      Number(document.getElementById('verdict').dataset.check || 0) > last, {timeout: 5000}, before);
    assert.equal(await page.$eval('#status', (node) => node.dataset.reason), 'stopped');
    assert.match(await page.$eval('#status', (node) => node.textContent), /leállítottad/);
    assert.equal(await page.$eval('#stop', (node) => node.hidden), true, 'Stop goes once nothing runs');
    assert.equal(await page.$eval('#download', (node) => node.disabled), true, 'no answer to download');
    assert.ok(workers > restarts, 'Stop replaces the busy worker');
    const next = await pick(path.join(options.source, 'examples/street_city_zip.txt'));
    assert.equal(next.verdict, 'nem függőségőrző', 'the page goes on after Stop');
  } finally {
    page.off('workercreated', counted);
  }
}

// A hub in every schema (h, x_i) beside the spokes (x_i, y_i), with x_i->h,
// h->x_i and h->y_i: a few tens of kilobytes whose explanation keeps the
// worker busy for seconds.
function hubDesign(spokes) {
  const lines = [];
  for (let i = 0; i < spokes; ++i) lines.push(`h,x${i}`);
  for (let i = 0; i < spokes; ++i) lines.push(`x${i},y${i}`);
  lines.push('');
  for (let i = 0; i < spokes; ++i) lines.push(`x${i}->h`, `h->x${i}`, `h->y${i}`);
  lines.push('', '');
  return Buffer.from(lines.join('\n'));
}

// An input that the module cannot hold: a clear message, then a fresh
// module that checks the next input.
async function oversized(page, pick, checked, lastId) {
  const design = oversizedDesign();
  const file = scratchFile(design, 'oversized.txt');
  const refused = await pick(file);
  assert.equal(refused.reason, 'too-big', 'the oversized input must be refused');
  const message = await page.$eval('#status', (node) => node.textContent);
  assert.match(message, /túl nagy/);
  assert.equal(await page.$eval('#download', (node) => node.disabled), true);
  const next = await pick(path.join(options.source, 'examples/street_city_zip.txt'));
  assert.equal(next.reason, null, 'the page must go on after a refusal');
  assert.equal(next.verdict, 'nem függőségőrző');
  log(`oversized: ${design.length} bytes refused, the next input checked by a fresh module`);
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
  log('browser test: passed');
} finally {
  await browser.close();
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(profile, {recursive: true, force: true});
  if (options.log) fs.writeFileSync(options.log, `${logLines.join('\n')}\n`);
}
