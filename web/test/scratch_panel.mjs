import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--headless']});
const page = await browser.newPage();
page.on('console', (m) => console.log('console', m.type(), m.text()));
page.on('pageerror', (e) => console.log('pageerror', e.message));
await page.setViewport({width: 1280, height: 1400});
await page.goto('file:///work/wt-panel/build/wasm/site/index.html?lang=en');
await page.waitForFunction(() => document.body.dataset.state === 'done' && document.getElementById('verdict').dataset.check);
for (const [i, name] of [[5, 'lossy'], [6, 'lossless']]) {
  const before = await page.$eval('#verdict', (n) => Number(n.dataset.check));
  await page.select('#example', String(i));
  await page.waitForFunction((b) => document.body.dataset.state === 'done' && Number(document.getElementById('verdict').dataset.check) > b, {}, before);
  await page.screenshot({path: `/tmp/panel/${name}.png`});
}
await page.click('#apply-repair');
await new Promise((r) => setTimeout(r, 1500));
console.log(await page.$eval('#design', (b) => JSON.stringify(b.value)), await page.$eval('#verdict-text', (n) => n.textContent));
await page.screenshot({path: `/tmp/panel/applied.png`});
await browser.close();
