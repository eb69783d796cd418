// The web page's figures: the bytes a browser loads (and gzipped), the time
// from navigation to "All Done !" on a sample magazine in the origin-private
// file system against a floor page, the peak JS heap of a run, the time from
// choosing the magazine's .zip to the fixed one offered, and Lighthouse's
// mobile audit of the page (its scores and layout shift). The floor
// is the same page, its choices, text and style, with floor.js in place of
// the program and the page's scripts: the same file calls in plain
// JavaScript, then the final rows at once. What the ratio measures is the
// program's cost, not the page's. Headless Chromium,
// the page served from 127.0.0.1, a fresh sample for every run, fixer and
// floor in turn.
//   node page_bench.mjs PAGE_DIR PROGRAM_DIR RUNS
// PROGRAM_DIR: where emscripten put quorva8-fix.wasm and its glue, quorva8-fix.js.
import {execFileSync} from 'node:child_process';
import {randomBytes} from 'node:crypto';
import {copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const tests = path.join(here, '../../tests/e2e/web');
// The browser driver's package, as the tests pin it.
const puppeteer = createRequire(path.join(tests, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(tests, 'static_server.mjs'));
// Lighthouse, as this folder's package-lock.json pins it.
const benchRequire = createRequire(path.join(here, 'package.json'));
const lighthouse = (await import(benchRequire.resolve('lighthouse'))).default;
const chromeLauncher = await import(benchRequire.resolve('chrome-launcher'));

const [, , pageDir, programDir, runsText] = process.argv;
const wasm = path.join(programDir, 'quorva8-fix.wasm');
const glue = path.join(programDir, 'quorva8-fix.js');
const runs = Number(runsText || 15);

// The page and the floor beside it, so that both are of one origin.
const root = mkdtempSync(path.join(os.tmpdir(), 'quorva8-page-bench-'));
for (const name of readdirSync(pageDir)) copyFileSync(path.join(pageDir, name), path.join(root, name));
copyFileSync(path.join(here, 'floor.js'), path.join(root, 'floor.js'));
const index = readFileSync(path.join(pageDir, 'index.html'), 'utf8');
const floorPage = index.replace(/<script src="quorva8-fix.js" defer><\/script>\s*<script src="page.js" defer><\/script>/,
                                '<script src="floor.js" defer></script>');
if (floorPage === index) throw new Error('the page\'s scripts are not where the floor expects them');
writeFileSync(path.join(root, 'floor.html'), floorPage);
// And a bare one: no page around the same calls at all.
writeFileSync(path.join(root, 'bare.html'),
              '<!DOCTYPE html><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" ' +
              'content="default-src \'none\'; script-src \'self\'"><title>bare</title>' +
              '<div id="screen"></div><script src="floor.js" defer></script>');
const {server, origin} = await serve(root);

const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await puppeteer.launch({
  executablePath: process.env.QUORVA8_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: [...args, '--enable-precise-memory-info'],
});

// When row 9 first shows "All Done !", in ms from the navigation's start;
// the JS heap's peak, sampled at every change of the screen.
const kWatch = `(() => {
  globalThis.__bench = {done: null, heap: 0};
  const sample = () => { __bench.heap = Math.max(__bench.heap, performance.memory.usedJSHeapSize); };
  new MutationObserver(() => {
    sample();
    const screen = document.getElementById('screen');
    const row = screen && screen.children[8];
    if (__bench.done === null && row && row.textContent.startsWith('All Done !')) __bench.done = performance.now();
  }).observe(document, {subtree: true, childList: true, characterData: true});
})();`;

async function sampleIn(page, name) {
  await page.goto(origin + '/index.html');  // not run: no ?opfs
  await page.evaluate(async (name) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, {create: true});
    for (const [file, size] of [['DIR8.DAT', 901500], ['QUORVA8.EXE', 30000], ['FIXING.DAT', 135759]]) {
      const bytes = new Uint8Array(size);
      for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + 65536)));
      const writable = await (await dir.getFileHandle(file, {create: true})).createWritable();
      await writable.write(bytes);
      await writable.close();
    }
  }, name);
}

// The magazine's .zip as readers hold it (the sample's sizes of random
// bytes, deflated, beside a text), made once with zip(1).
function makeArchive() {
  const dir = path.join(root, 'zip-source');
  mkdirSync(dir);
  for (const [file, size] of [['DIR8.DAT', 901500], ['QUORVA8.EXE', 30000], ['FIXING.DAT', 135759]]) {
    writeFileSync(path.join(dir, file), randomBytes(size));
  }
  writeFileSync(path.join(dir, 'README.TXT'), 'Issue 8\r\n'.repeat(200));
  const zip = path.join(root, 'Magazine.zip');
  execFileSync('zip', ['-q', zip, 'README.TXT', 'DIR8.DAT', 'QUORVA8.EXE', 'FIXING.DAT'], {cwd: dir});
  return zip;
}

// From choosing the .zip to the fixed one offered, in ms.
async function timeArchive(page, zip) {
  await page.goto(origin + '/index.html');
  const input = await page.$('#pick-files');
  const start = await page.evaluate(() => performance.now());
  await input.uploadFile(zip);
  await page.waitForSelector('#downloads a', {timeout: 20000});
  return (await page.evaluate(() => performance.now())) - start;
}

// Lighthouse's mobile audit (its default) of the page as served.
async function audit() {
  const chrome = await chromeLauncher.launch({
    chromePath: process.env.QUORVA8_CHROMIUM || '/usr/bin/chromium',
    chromeFlags: ['--headless=new', ...args],
  });
  try {
    const {lhr} = await lighthouse(origin + '/index.html', {port: chrome.port, output: 'json', logLevel: 'error'});
    return lhr;
  } finally {
    await chrome.kill();
  }
}

async function timeOne(page, file, name) {
  await sampleIn(page, name);
  await page.goto('about:blank');
  await page.goto(origin + '/' + file + '?opfs=' + name);
  await page.waitForFunction(() => __bench.done !== null, {timeout: 20000});
  const result = await page.evaluate(() => ({done: __bench.done, heap: __bench.heap}));
  await page.evaluate(async (name) => (await navigator.storage.getDirectory()).removeEntry(name, {recursive: true}), name);
  return result;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => v.toFixed(1) + ' ms';
const spread = (values) => `${ms(median(values))} (${ms(Math.min(...values))}-${ms(Math.max(...values))})`;
const kib = (bytes) => (bytes / 1024).toFixed(0) + ' KiB';
const size = (file) => {
  const bytes = readFileSync(file);
  return [bytes.length, zlib.gzipSync(bytes, {level: 9}).length];
};
const sizes = (files) => files.map(size).reduce(([a, b], [c, d]) => [a + c, b + d], [0, 0]);
const bytesText = ([raw, gz]) => `${raw.toLocaleString('en')} bytes (gzipped ${gz.toLocaleString('en')})`;

try {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(kWatch);
  const fixer = [];
  const floor = [];
  const bare = [];
  // One of each first, unmeasured: the browser's own caches warm.
  await timeOne(page, 'index.html', 'warm-fixer');
  await timeOne(page, 'floor.html', 'warm-floor');
  await timeOne(page, 'bare.html', 'warm-bare');
  for (let i = 0; i < runs; ++i) {
    fixer.push(await timeOne(page, 'index.html', 'fixer-' + i));
    floor.push(await timeOne(page, 'floor.html', 'floor-' + i));
    bare.push(await timeOne(page, 'bare.html', 'bare-' + i));
  }
  const zip = makeArchive();
  await timeArchive(page, zip);  // unmeasured, as above
  const archive = [];
  for (let i = 0; i < runs; ++i) archive.push(await timeArchive(page, zip));
  const fixerTimes = fixer.map((r) => r.done);
  const floorTimes = floor.map((r) => r.done);
  const bareTimes = bare.map((r) => r.done);
  const pageFiles = readdirSync(pageDir).map((name) => path.join(pageDir, name));
  const scripts = pageFiles.filter((f) => f.endsWith('.js'));
  console.log(`web page, ${runs} runs each, headless Chromium:`);
  console.log(`  program (.wasm)            ${bytesText(size(wasm))}`);
  console.log(`  quorva8-fix.js             ${bytesText(size(path.join(pageDir, 'quorva8-fix.js')))}` +
              ' (the .wasm in base64, and emscripten\'s glue)');
  console.log(`  emscripten's glue          ${bytesText(size(glue))}`);
  console.log(`  .wasm + .js                ${bytesText(sizes([wasm, glue]))}`);
  console.log(`  page.js                    ${bytesText(size(path.join(pageDir, 'page.js')))}`);
  console.log(`  every script of the page   ${bytesText(sizes(scripts))}`);
  console.log(`  the whole page             ${bytesText(sizes(pageFiles))}`);
  console.log(`  navigation to All Done !   ${spread(fixerTimes)}`);
  console.log(`  floor, the same            ${spread(floorTimes)} (the page, floor.js in place of its scripts)`);
  console.log(`  ratio to the floor         ${(median(fixerTimes) / median(floorTimes)).toFixed(2)} (aim: at most 1.3)`);
  console.log(`  bare floor                 ${spread(bareTimes)} (floor.js in a page of nothing else)`);
  console.log(`  ratio to the bare floor    ${(median(fixerTimes) / median(bareTimes)).toFixed(2)}`);
  console.log(`  peak JS heap, fixer        ${kib(Math.max(...fixer.map((r) => r.heap)))}` +
              ` (floor ${kib(Math.max(...floor.map((r) => r.heap)))})`);
  console.log('  the program\'s memory       1024 KiB of WebAssembly memory, fixed (-sINITIAL_MEMORY)');
  console.log(`  .zip chosen to fixed .zip  ${spread(archive)} (${bytesText(size(zip))}, deflated)`);
  const lhr = await audit();
  const score = (name) => lhr.categories[name].score.toFixed(2);
  console.log(`  Lighthouse, mobile         performance ${score('performance')}, accessibility ${score('accessibility')}, ` +
              `best practices ${score('best-practices')}, SEO ${score('seo')} (aim: 0.95, 1, 1, 1)`);
  const metric = (id) => lhr.audits[id].displayValue;
  console.log(`  Lighthouse's metrics       layout shift ${lhr.audits['cumulative-layout-shift'].numericValue.toFixed(3)} ` +
              `(aim: at most 0.05), first contentful paint ${metric('first-contentful-paint')}, ` +
              `largest ${metric('largest-contentful-paint')}, total blocking ${metric('total-blocking-time')}`);
  for (const [id, a] of Object.entries(lhr.audits)) {
    if (a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'notApplicable') {
      console.log(`  Lighthouse finds           ${id}: ${a.title}${a.displayValue ? ' (' + a.displayValue + ')' : ''}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  rmSync(root, {recursive: true, force: true});
}
