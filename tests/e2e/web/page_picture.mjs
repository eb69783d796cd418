// The README's picture of the page: the page as a new reader meets it, after
// "Try it on a sample", in the system's Chromium with its usual fonts.
//   node page_picture.mjs PAGE_DIR OUT.png
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import {serve} from './static_server.mjs';

const [, , pageDir, out] = process.argv;
if (!pageDir || !out) {
  console.error('usage: node page_picture.mjs PAGE_DIR OUT.png');
  process.exit(2);
}
const {server, origin} = await serve(path.resolve(pageDir));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await puppeteer.launch({
  executablePath: process.env.QUORVA8_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args,
});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 860, height: 900});
  await page.goto(origin + '/index.html');
  await page.click('#try-sample');
  await page.waitForSelector('#screen[data-exit-code]', {timeout: 20000});
  // The cursor in its visible phase, the bell's flash (none here) over.
  await page.evaluate(() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync('* { animation: none !important; }');
    document.adoptedStyleSheets = [sheet];
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  const main = await page.$('main');
  await main.screenshot({path: out});
} finally {
  await browser.close();
  server.close();
}
