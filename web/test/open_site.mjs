// SPDX-License-Identifier: MIT
// node open_site.mjs URL: opens the page at URL (an installed site, say
// file:///usr/share/fdpreserve/web/index.html) in Debian's chromium through
// puppeteer-core (FDPRESERVE_BROWSER=firefox: in Debian's Firefox ESR, over
// WebDriver BiDi), waits for the answer to the example it opens with, and
// prints the verdict's state, the runner and the output's verdict line as
// one JSON line. Exits 1 when no verdict comes within 60 seconds or the
// page reports an error or a failed request; run it without a network
// (unshare -n: the browser is driven through a pipe) to see the site work
// offline.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [url] = process.argv.slice(2);
if (!url) {
  console.error('usage: node open_site.mjs URL');
  process.exit(2);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fdpreserve-open-'));
let browser;
if (process.env.FDPRESERVE_BROWSER === 'firefox') {
  browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.FDPRESERVE_FIREFOX || '/usr/bin/firefox-esr', headless: true,
    userDataDir: profile,
  });
} else {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: process.env.FDPRESERVE_CHROMIUM || '/usr/bin/chromium', headless: true, args, userDataDir: profile, pipe: true,
  });
}
const problems = [];
let status = 1;
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'done' &&
    Number(document.getElementById('verdict').dataset.check || 0) > 0, {timeout: 60000});
  const shown = await page.evaluate(() => ({
    verdict: document.getElementById('verdict').className,
    outputVerdict: document.getElementById('verdict').dataset.outputVerdict ?? null,
    runner: document.body.dataset.runner,
  }));
  console.log(JSON.stringify({...shown, problems}));
  status = shown.outputVerdict !== null && problems.length === 0 ? 0 : 1;
} catch (error) {
  console.error(`open_site: ${error.message}; ${problems.join('; ')}`);
} finally {
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
process.exit(status);
