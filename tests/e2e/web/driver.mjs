// Drives the web page for the suite in one of the three engines readers'
// browsers are: headless Chromium (the system's /usr/bin/chromium) and
// Firefox (Debian's firefox-esr) through puppeteer-core, WebKit (Debian's
// WebKitWebDriver and MiniBrowser, webkit_page.mjs); one process, one
// browser, for many runs. It serves the page's directory from 127.0.0.1 as
// any static server would, and for each command on standard input (one
// JSON object a line) answers on standard output with lines the C++ suite
// reads, ending with "end".
//
//   node driver.mjs PAGE_DIR [ENGINE]   prints "ready ORIGIN", then serves;
//                                       ENGINE: chromium (the default),
//                                       firefox or webkit
//
// {"op": "run", "dir": D, ...}: copies the magazine directory D into the
//   origin-private file system (files, and directories as directories; a
//   file without write permission becomes one the browser refuses to let
//   the page write), opens index.html?opfs=NAME, waits for the run's end,
//   reads the screen, and copies the files back into D.
//   Options: "fault": {"call", "nth", "error" | "cut"}; "breakAtStatement":
//   N with "breakKey"; "holdForKey": {"call", "nth", "key"}, a real key then
//   pressed while that call waits; "slowStatementsMs": each statement made
//   that slow, and "pressAfterStatement": {"n", "key"}, a real key pressed
//   while the page's first turn of the event loop after statement n waits
//   for it; "notABreak": the key at "breakAtStatement" is none.
//   "again": N presses "Run again" N times after the run, each run on the
//   same directory; "permission": "prompt", the folder's permission to
//   write not given until the page asks (and "revokeBeforeAgain", taken back
//   before each "Run again"); "copyKeys": each key pressed also asks the
//   browser to copy, with the screen's text selected.
// {"op": "sample"}: "Try it on a sample" (and "again"), then "sample NAME
//   SIZE" for each file of the sample the page made; "fromDisk": the page
//   opened as a file:// URL, not from the server.
// {"op": "draw", "size": [COLS, ROWS], "cells": [[GLYPH, ATTR]...], "cursor":
//   [COL, ROW]}: the page's screen drawn with these cells, no run.
// {"op": "choose", "steps": [[PATH...]...], "via": "input" | "drop" |
//   "folder" | "made-folder" | "folder-input", "downloads": DL}: the files of
//   each step chosen in the page's file input (or dropped on the page,
//   Chromium's drag events), one step after the other, each taken in by the
//   page before the next; "folder": the step's one folder dropped for real
//   (Chromium), "made-folder": given to the page's drop as a made entry
//   (any engine), both as a browser gives a folder without a handle;
//   "folder-input": chosen in the page's folder input (Chromium); "said N
//   TEXT" for what the page said after each; then, once a run has ended, its
//   screen, and each download the page offers saved into DL.
// {"op": "layout", "sizes": [{"name", "width", "height", "mobile"}]}: the
//   page at each size (a phone's with mobile emulation), before and after a
//   run on the sample: "layout NAME WORDS..." of where it overflows, of the
//   columns outside the viewport, of the words out of view at the end and of
//   where the focus is, and the layout shift from its load to the run's first
//   statement.
// {"op": "offline"}: served, loaded, kept by its worker, the network cut,
//   loaded again and a sample run; then "installability ERROR" for each
//   thing Chromium finds missing to install it.
// {"op": "axe", "dir": D}: axe-core in the page at its first view, during a
//   run and after it: "axe PHASE RULE NODES" for each violation.
// {"op": "font"}: the sample run, then the screen's font: "font status S"
//   (the status of the page's FontFace for the VGA's glyphs, "none" where
//   there is none), "font served" (the font file is there beside the page), "font
//   cell W H" (a cell's box), "font shown W H" (the whole screen's), "font glyph CODE own" or "... fallback" (the
//   character drawn in the screen's fonts differs from it drawn in the
//   fallbacks alone, or not), "font policy DIRECTIVE" (the page's font-src,
//   "none" for none), and (not in WebKit, which has no worker here) "font
//   kept NAME" for each file the worker's cache holds.
//
// The answer: "exit-code N", "report TEXT" (or "none"), "status TEXT",
// "statements N", "tones N", "flashes N", "copies N" (what the browser
// copied), "permission-requests N", "call NAME N" for each kind of file
// call the page made, "size COLS ROWS", "cursor COL ROW",
// for each row "row N TEXT" (the row's text from #screen) and "colours N"
// with a "FG/BG" pair (RRGGBB) a cell, read from a screenshot, and "blink N"
// (0 or 1 a cell); "request URL" for every request the page made; "file
// NAME changed" or "file NAME created" for what the run did to the
// directory; "downloaded PATH" (the file's name its last part); "fault TEXT" for whatever the page did
// that it must not; then "end". A command the driver cannot carry out ends
// with "error TEXT" before "end".
import {mkdirSync, readdirSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath, pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

import {decodePng} from './png.mjs';
import {serve} from './static_server.mjs';
import {WebKitBrowser} from './webkit_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kTestPage = readFileSync(path.join(here, 'test_page.js'), 'utf8');
// The page's screen module, for "draw": the page's own scripts are one
// bundle that keeps its names to itself, so the driver gives the page a copy
// of the screen's class, as a script (the module's `export` left out).
const kScreenView = readFileSync(path.join(here, '../../../src/systems/web/page/screen_view.js'), 'utf8')
    .replace(/^export /gm, '');
const kRunTimeoutMs = 20000;
// No call of the browser's protocol waits longer than this: one that would
// (a browser starved of memory) fails the command, not the whole suite's
// time.
const kProtocolTimeoutMs = 60000;
const kViewport = {width: 1000, height: 1000};

const pageDir = process.argv[2];
const engine = process.argv[3] || 'chromium';
if (!pageDir || !['chromium', 'firefox', 'webkit'].includes(engine)) {
  console.error('usage: node driver.mjs PAGE_DIR [chromium|firefox|webkit]');
  process.exit(2);
}
const chromium = engine === 'chromium';

const exchange = new Map();  // the magazine's files on their way in and out
const {server, origin} = await serve(path.resolve(pageDir), exchange);
// Text drawn without smoothing: each pixel of a cell is its foreground or
// its background.
const env = {...process.env, FONTCONFIG_FILE: path.join(here, 'fonts.conf')};
async function launch() {
  if (engine === 'webkit') return WebKitBrowser.launch(env);
  if (engine === 'firefox') {
    return puppeteer.launch({browser: 'firefox', executablePath: process.env.QUORVA8_FIREFOX || '/usr/bin/firefox-esr',
                             headless: true, env, protocolTimeout: kProtocolTimeoutMs});
  }
  // As root Chromium starts only without its sandbox.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return puppeteer.launch({
    executablePath: process.env.QUORVA8_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    protocolTimeout: kProtocolTimeoutMs,
    args: [...args, '--no-first-run', '--disable-extensions', '--disable-background-networking'],
    env,
  });
}
const browser = await launch();
let runs = 0;

function out(line) {
  process.stdout.write(line.replace(/\n/g, ' ') + '\n');
}

// What the host directory holds, as the origin-private file system can.
function readMagazine(dir) {
  const entries = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    let info;
    try {
      info = statSync(full);  // a link as what it points at
    } catch (e) {
      continue;  // a dangling link: nothing is there
    }
    if (info.isDirectory()) {
      entries.push({name, kind: 'directory'});
    } else if (info.isFile()) {
      entries.push({name, kind: 'file', data: readFileSync(full), refused: (info.mode & 0o222) === 0});
    } else {
      throw new Error(name + ' is neither a file nor a directory: the origin-private file system cannot hold it');
    }
  }
  return entries;
}

// The magazine into the origin-private directory `name`. The origin's
// storage is emptied first: whatever an earlier run left there (one that
// failed before its files were read back, a sample) never adds up to a full
// quota. A full one is said as that, with the browser's own figures, at
// once: every run after it would fail the same way.
async function fillStorage(page, name, entries) {
  exchange.clear();
  for (const entry of entries) if (entry.kind === 'file') exchange.set(entry.name, entry.data);
  const full = await page.evaluate(async (name, entries) => {
    const root = await __suite.realRoot();
    const left = [];
    for await (const key of root.keys()) left.push(key);
    for (const key of left) await root.removeEntry(key, {recursive: true});
    try {
      const dir = await root.getDirectoryHandle(name, {create: true});
      for (const entry of entries) {
        if (entry.kind === 'directory') {
          await dir.getDirectoryHandle(entry.name, {create: true});
          continue;
        }
        const bytes = await (await fetch('/__suite/file/' + encodeURIComponent(entry.name))).arrayBuffer();
        const writable = await (await dir.getFileHandle(entry.name, {create: true})).createWritable();
        await writable.write(bytes);
        await writable.close();
      }
      return null;
    } catch (e) {
      if (e.name !== 'QuotaExceededError') throw e;
      const {usage, quota} = await navigator.storage.estimate();
      await root.removeEntry(name, {recursive: true}).catch(() => {});
      return `${usage} of ${quota} bytes used`;
    }
  }, name, entries.map(({name, kind}) => ({name, kind})));
  if (full !== null) {
    throw new Error(`the browser's storage for the suite's origin is full (QuotaExceededError, ${full}) ` +
                    'copying the magazine in: the machine is short of memory or disk, not the page at fault');
  }
}

// The run's directory gone, whatever became of the run; the page stays
// open for the next.
async function emptyStorage(name) {
  if (shared === null || engine === 'webkit') return;
  await shared.page.evaluate(async (name) => {
    const root = await __suite.realRoot();
    await root.removeEntry(name, {recursive: true}).catch(() => {});
  }, name).catch(() => {});
}

// What the directory holds after the run, its files' bytes posted back.
async function readStorage(page, name) {
  exchange.clear();
  const found = await page.evaluate(async (name) => {
    const root = await __suite.realRoot();
    const dir = await root.getDirectoryHandle(name);
    const found = [];
    for await (const [entry, handle] of dir.entries()) {
      found.push({name: entry, kind: handle.kind});
      if (handle.kind !== 'file') continue;
      await fetch('/__suite/file/' + encodeURIComponent(entry), {method: 'POST', body: await handle.getFile()});
    }
    return found;
  }, name);
  for (const entry of found) if (entry.kind === 'file') entry.data = exchange.get(entry.name);
  return found;
}

// The files back into the host directory: only those the run changed, and
// any it made (it must make none).
function writeBack(dir, before, after) {
  const was = new Map(before.map((entry) => [entry.name, entry]));
  for (const entry of after) {
    const old = was.get(entry.name);
    if (old === undefined) {
      out('file ' + entry.name + ' created');
      continue;
    }
    if (entry.kind !== 'file' || old.kind !== 'file' || entry.data.equals(old.data)) continue;
    out('file ' + entry.name + ' changed');
    writeFileSync(path.join(dir, entry.name), entry.data);
  }
  for (const old of before) {
    if (!after.some((entry) => entry.name === old.name)) out('file ' + old.name + ' removed');
  }
}

async function waitForEnd(page, runs = 1) {
  await page.waitForFunction((runs) => __suite.exitCodeSets >= runs, {timeout: kRunTimeoutMs}, runs);
}

// "Run again", as often as asked, each after the run before has ended.
async function runAgain(page, times) {
  for (let i = 1; i <= times; ++i) {
    await page.click('#run-again');
    await waitForEnd(page, 1 + i);
  }
}

// The pixels of `clip` of the page, in the page's own coordinates.
async function capture(page, clip) {
  if (engine === 'webkit') {
    // WebDriver gives the window's pixels alone.
    const [sx, sy] = await page.evaluate(() => [scrollX, scrollY]);
    const png = decodePng(await page.screenshotViewport());
    return {rgb: (x, y) => png.rgb(x - sx, y - sy)};
  }
  const png = decodePng(await page.screenshot({type: 'png', clip, ...(chromium ? {optimizeForSpeed: true} : {})}));
  return {rgb: (x, y) => png.rgb(x - clip.x, y - clip.y)};
}

// The screen as the page shows it: each row's text, each cell's place, and
// then each cell's colours from a screenshot.
async function readScreen(page) {
  if (engine === 'webkit') await page.evaluate(() => document.getElementById('display').scrollIntoView());
  // A bell's flash seen to its end first: it is part of what the run showed.
  await page.evaluate(() => Promise.all(
      document.getElementById('flash').getAnimations().map((a) => a.finished.catch(() => {}))));
  // Every box in the page's own coordinates, which the screenshots take,
  // whether or not the page is scrolled.
  const shown = await page.evaluate(() => {
    const place = (r) => ({left: r.left + scrollX, right: r.right + scrollX, top: r.top + scrollY,
                           bottom: r.bottom + scrollY, width: r.width, height: r.height});
    const screen = document.getElementById('screen');
    const rows = [...screen.children];
    const cells = [];
    const blink = [];
    for (const row of rows) {
      const marks = [];
      for (const span of row.children) {
        const box = place(span.getBoundingClientRect());
        const style = getComputedStyle(span);
        const blinking = style.animationName !== 'none';
        const rgb = (css) => css.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).toUpperCase().padStart(2, '0')).join('');
        const styled = rgb(style.color) + '/' + rgb(style.backgroundColor);
        const text = span.firstChild;
        for (let i = 0; text !== null && i < text.length; ++i) {
          const range = document.createRange();
          range.setStart(text, i);
          range.setEnd(text, i + 1);
          const glyph = place(range.getBoundingClientRect());
          cells.push([glyph.left, glyph.right, box.top, box.bottom, styled]);
          marks.push(blinking ? 1 : 0);
        }
      }
      blink.push(marks.join(''));
    }
    const cursor = document.getElementById('cursor');
    const box = place(cursor.getBoundingClientRect());
    const style = getComputedStyle(cursor);
    const whole = place(screen.getBoundingClientRect());
    return {
      texts: rows.map((row) => row.textContent),
      cells,
      blink,
      cursor: [box.left, box.right, box.top, box.bottom],
      cursorShown: style.display !== 'none' && box.width > 0 && box.height > 0,
      screen: [whole.left, whole.top, whole.width, whole.height],
      exitCode: screen.dataset.exitCode,
      report: screen.dataset.report,
      status: document.getElementById('status').textContent,
      seen: {...__suite, realRoot: undefined},
    };
  });
  // Two pictures, with nothing moving (no blink phase, no flash): one of the
  // cells' backgrounds alone (the text and the cursor hidden), and one with
  // every cell's foreground seen, a blank's too, as an underline across it.
  const picture = async (css) => {
    await page.evaluate((css) => {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync('* { animation: none !important; transition: none !important; }' + css);
      document.adoptedStyleSheets = [sheet];
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }, css);
    return capture(page, clip);
  };
  // Only the screen's part of the page, in whole pixels.
  const [sx, sy, sw, sh] = shown.screen;
  const clip = {x: Math.floor(sx), y: Math.floor(sy)};
  clip.width = Math.ceil(sx + sw) - clip.x;
  clip.height = Math.ceil(sy + sh) - clip.y;
  // WebKitGTK smooths text whatever fontconfig says: its cells' colours are
  // those its style gives them, not read from its pixels.
  if (engine === 'webkit') {
    await page.evaluate(() => { document.adoptedStyleSheets = []; });
    const cols = shown.texts.length > 0 ? shown.texts[0].length : 0;
    return {shown, colours: shown.cells.map((cell) => cell[4]), faults: [], cols, cursor: cursorCell(shown, cols)};
  }
  const backgrounds = await picture('#screen span { color: transparent !important; } ' +
                                    '#cursor { visibility: hidden !important; }');
  // The underline a quarter of the font's size above where the font puts
  // it: the VGA's glyphs put it on a cell's last line, which the reading
  // below leaves out as an edge.
  const foregrounds = await picture('#screen span { text-decoration: underline 2px; ' +
                                    'text-decoration-skip-ink: none; text-underline-offset: -0.25em; }');
  await page.evaluate(() => { document.adoptedStyleSheets = []; });
  const colours = [];
  const faults = [];
  const cols = shown.texts.length > 0 ? shown.texts[0].length : 0;
  const hex = (rgb) => rgb.toString(16).toUpperCase().padStart(6, '0');
  const place = (i) => `cell ${i % cols + 1},${Math.floor(i / cols) + 1}`;
  shown.cells.forEach(([left, right, top, bottom], i) => {
    // Inside the cell, clear of its edges, which may be shared.
    const inside = [];
    for (let y = Math.ceil(top) + 1; y < Math.floor(bottom) - 1; ++y) {
      for (let x = Math.ceil(left) + 1; x < Math.floor(right) - 1; ++x) inside.push([x, y]);
    }
    const seenBack = new Set(inside.map(([x, y]) => backgrounds.rgb(x, y)));
    const front = new Set(inside.map(([x, y]) => foregrounds.rgb(x, y)));
    const background = [...seenBack][0];
    front.delete(background);
    if (seenBack.size !== 1 || front.size > 1) {
      faults.push(place(i) + ' is not in two colours: background ' +
                  [...seenBack].map(hex).join(' ') + ', the rest ' + [...front].slice(0, 4).map(hex).join(' '));
      colours.push('?/?');
      return;
    }
    // A foreground that is the background shows nothing else.
    const foreground = front.size === 1 ? [...front][0] : background;
    colours.push(hex(foreground) + '/' + hex(background));
  });
  return {shown, colours, faults, cols, cursor: cursorCell(shown, cols)};
}

// The cell the cursor's box lies in.
function cursorCell(shown, cols) {
  const [cl, cr, ct, cb] = shown.cursor;
  const cx = (cl + cr) / 2;
  const cy = (ct + cb) / 2;
  const at = shown.cells.findIndex(([l, r, t, b]) => cx >= l && cx < r && cy >= t && cy < b);
  return at < 0 ? null : [at % cols + 1, Math.floor(at / cols) + 1];
}

function report(result, requests, runs = 1) {
  const {shown, colours, faults, cols, cursor} = result;
  out('exit-code ' + (shown.exitCode == null ? 'none' : shown.exitCode));
  out('report ' + (shown.report == null ? 'none' : shown.report));
  out('status ' + shown.status);
  out('statements ' + shown.seen.statements);
  out('tones ' + shown.seen.tones);
  out('flashes ' + shown.seen.flashes);
  out('copies ' + shown.seen.copies);
  out('permission-requests ' + shown.seen.permissionRequests);
  for (const [call, n] of Object.entries(shown.seen.calls).sort()) out('call ' + call + ' ' + n);
  out('size ' + cols + ' ' + shown.texts.length);
  out('cursor ' + (cursor && shown.cursorShown ? cursor.join(' ') : 'none'));
  shown.texts.forEach((text, i) => {
    out('row ' + (i + 1) + ' ' + text);
    out('colours ' + (i + 1) + ' ' + colours.slice(i * cols, (i + 1) * cols).join(' '));
    out('blink ' + (i + 1) + ' ' + shown.blink[i]);
  });
  for (const url of requests) out('request ' + url);
  for (const fault of [...faults, ...shown.seen.faults]) out('fault ' + fault);
  if (shown.seen.exitCodeSets !== runs) {
    out('fault data-exit-code was set ' + shown.seen.exitCodeSets + ' times in ' + runs + ' runs');
  }
  if (shown.seen.endRows !== null && shown.seen.endRows.join('\n') !== shown.texts.join('\n')) {
    out('fault the screen changed after data-exit-code appeared');
  }
  if (shown.report != null && !shown.seen.reportBeforeExitCode) {
    out('fault data-report came after data-exit-code');
  }
}

// The URLs the page asked for: seen by the browser where it tells, from the
// page's own record of what it loaded where it does not (WebDriver).
async function requestsOf(page, requests) {
  if (engine !== 'webkit') return [...requests];
  return page.evaluate(() => performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
      .map((entry) => entry.name));
}

// One page for every run, in a browser context of the driver's own: each
// run's options go in as the script for its next documents, and what the
// page asks for and throws is seen from its navigation on. A page whose
// renderer is gone (killed for memory) ends the command at once, said as
// that, and the next command gets a new page: waiting on it would wait for
// ever.
let shared = null;
async function withPage(options, work) {
  if (shared === null) {
    const context = engine === 'webkit' ? null : await browser.createBrowserContext();
    const page = context === null ? await browser.newPage() : await context.newPage();
    await page.setViewport(kViewport);
    let crashed = null;
    const gone = new Promise((resolve, reject) => {
      crashed = reject;
    });
    gone.catch(() => {});
    const state = {context, page, script: null, requests: [], errors: [], gone};
    shared = state;
    if (engine !== 'webkit') {
      page.on('request', (request) => state.requests.push(request.url()));
      page.on('pageerror', (error) => state.errors.push(error.message));
      page.on('error', (error) => {
        if (shared === state) shared = null;
        crashed(new Error('the page\'s renderer is gone (' + error.message + '): the machine is short of memory, ' +
                          'or the browser failed; the next command gets a new page'));
        if (state.context !== null) state.context.close().catch(() => {});
      });
    }
  }
  const {context, page, gone} = shared;
  if (shared.script !== null) await page.removeScriptToEvaluateOnNewDocument(shared.script);
  shared.script = (await page.evaluateOnNewDocument(
      `globalThis.__suiteOptions = ${JSON.stringify(options)};\n${kTestPage}`)).identifier;
  const {requests, errors} = shared;
  requests.length = 0;
  errors.length = 0;
  const working = work(page, context, requests);
  working.catch(() => {});  // after a crash, whatever it throws later is no one's
  await Promise.race([working, gone]);
  for (const error of errors) out('fault the page threw: ' + error);
}

// Ctrl-C or Ctrl-Break as the reader's keyboard makes it; `copy`: the key
// also asks the browser to copy, as Ctrl-C does where the page leaves it.
async function pressBreak(page, key, copy = false) {
  await page.keyboard.down('Control');
  if (key === 'Pause') await page.keyboard.press('Pause');
  else await page.keyboard.press('KeyC', copy ? {commands: ['copy']} : {});
  await page.keyboard.up('Control');
}

// The screen's text selected, as a reader's mouse selects it.
async function selectScreen(page) {
  await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById('screen'));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
}

async function run(command) {
  const entries = readMagazine(command.dir);
  const name = 'magazine-' + ++runs;
  const refused = entries.filter((entry) => entry.refused).map((entry) => entry.name);
  await withPage({...command, refused}, async (page, context, requests) => {
    await page.goto(origin + '/__suite/blank.html');
    await fillStorage(page, name, entries);
    requests.length = 0;
    await page.goto(origin + '/index.html?opfs=' + encodeURIComponent(name));
    // The page waits for the key (in a file call, or at its turn after a
    // statement); it goes in as the browser's own input, the screen's text
    // selected first where the key is also to copy.
    const hold = command.holdForKey || command.pressAfterStatement;
    if (hold) {
      await page.waitForFunction(() => __suite.holding || __suite.exitCodeSets > 0, {timeout: kRunTimeoutMs});
      if (await page.evaluate(() => __suite.holding)) {
        if (command.copyKeys) await selectScreen(page);
        await pressBreak(page, hold.key, command.copyKeys);
      }
    }
    await waitForEnd(page);
    for (let i = 1; i <= (command.again || 0); ++i) {
      if (command.revokeBeforeAgain) await page.evaluate(() => __suite.revoke());
      await page.click('#run-again');
      await waitForEnd(page, 1 + i);
    }
    // The selection's highlight is the browser's, not the screen's colours.
    if (command.copyKeys) await page.evaluate(() => getSelection().removeAllRanges());
    report(await readScreen(page), await requestsOf(page, requests), 1 + (command.again || 0));
    writeBack(command.dir, entries, await readStorage(page, name));
  }).finally(() => emptyStorage(name));
}

// The page's words have changed since `before` and are not those of a run
// under way: the page has taken in what it was given.
async function waitForWords(page, before) {
  await page.waitForFunction((before) => {
    const words = document.getElementById('status').textContent;
    return __suite.says > before && words !== 'Running…' && !words.startsWith('Making');
  }, {timeout: kRunTimeoutMs}, before);
}

// Files dropped on the page as the reader's mouse drops them.
async function dropFiles(page, paths) {
  const at = {x: kViewport.width / 2, y: 40};
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await page.mouse.move(at.x, at.y);
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchDragEvent', {type, ...at, data: {items: [], files: paths, dragOperationsMask: 1}});
    await cdp.detach();
  }
}

// A folder as the old File and Directory Entries API gives one: each
// folder {name, children}, each file {name, file} with its path in the
// exchange, which the page's made entries fetch.
function folderTree(dir, inside = '') {
  const children = [];
  for (const name of readdirSync(path.join(dir, inside)).sort()) {
    const at = inside === '' ? name : inside + '/' + name;
    if (statSync(path.join(dir, at)).isDirectory()) {
      children.push(folderTree(dir, at));
    } else {
      exchange.set(at, readFileSync(path.join(dir, at)));
      children.push({name, file: at});
    }
  }
  return {name: inside === '' ? path.basename(dir) : path.basename(inside), children};
}

// A folder dropped on the page where the browser gives its entries and no
// handle: for real (Chromium's drag events with the folder's path, the
// page's getAsFileSystemHandle hidden), or given to the page's own handling
// as a made entry ("made-folder"), where no driver can drop a folder.
async function dropFolder(page, dir, made) {
  if (!made) return dropFiles(page, [dir]);
  exchange.clear();
  await page.evaluate((tree) => __suite.dropMadeFolder(tree), folderTree(dir));
}

async function chooseFiles(page, paths) {
  if (engine === 'webkit') return page.uploadFile('#pick-files', paths);
  const input = await page.$('#pick-files');
  await input.uploadFile(...paths);
}

// A folder chosen in the page's folder input, where the browser has no
// folder picker (Chromium takes the folder's path for it).
async function chooseFolder(page, dir) {
  const input = await page.$('#pick-folder-files');
  await input.uploadFile(dir);
}

// What the page offers to save, into `dir`: caught as Chromium downloads
// it, or, where a browser gives a driver no downloads, read from the Blob
// the link holds.
async function saveDownloads(page, context, dir, catcher) {
  mkdirSync(dir, {recursive: true});
  const links = await page.evaluate(() => [...document.querySelectorAll('#downloads a')]
      .map((link) => ({name: link.download, href: link.href})));
  if (catcher !== null) {
    for (let i = 0; i < links.length; ++i) await page.click(`#downloads li:nth-child(${i + 1}) a`);
    const deadline = Date.now() + kRunTimeoutMs;
    while (catcher.done.length < links.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    for (const file of catcher.done.sort()) out('downloaded ' + path.join(dir, file));
    return;
  }
  for (const link of links) {
    const base64 = await page.evaluate(async (href) => {
      const bytes = new Uint8Array(await __suite.blob(href).arrayBuffer());
      let text = '';
      for (let at = 0; at < bytes.length; at += 32768) text += String.fromCharCode(...bytes.subarray(at, at + 32768));
      return btoa(text);
    }, link.href);
    writeFileSync(path.join(dir, link.name), Buffer.from(base64, 'base64'));
    out('downloaded ' + path.join(dir, link.name));
  }
}

// Chromium's downloads, caught into `dir` as they complete.
async function catchDownloads(context, dir) {
  mkdirSync(dir, {recursive: true});
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: dir, eventsEnabled: true, browserContextId: context.id,
  });
  const started = new Map();
  const done = [];
  cdp.on('Browser.downloadWillBegin', (e) => started.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed') done.push(started.get(e.guid));
  });
  return {cdp, done};
}

async function choose(command) {
  // As Firefox and Safari give a dropped folder: no handle.
  const folder = command.via === 'folder' || command.via === 'made-folder';
  await withPage(folder ? {noHandles: true} : {}, async (page, context, requests) => {
    const catcher = chromium ? await catchDownloads(context, command.downloads) : null;
    await page.goto(origin + '/index.html');
    for (const [i, paths] of command.steps.entries()) {
      const before = await page.evaluate(() => __suite.says);
      if (command.via === 'drop') await dropFiles(page, paths);
      else if (folder) await dropFolder(page, paths[0], command.via === 'made-folder');
      else if (command.via === 'folder-input') await chooseFolder(page, paths[0]);
      else await chooseFiles(page, paths);
      await waitForWords(page, before);
      out('said ' + (i + 1) + ' ' + await page.evaluate(() => document.getElementById('status').textContent));
    }
    const ran = await page.evaluate(() => __suite.exitCodeSets);
    report(await readScreen(page), await requestsOf(page, requests), ran);
    await saveDownloads(page, context, command.downloads, catcher);
    if (catcher !== null) await catcher.cdp.detach();
  });
}

// The page as a new reader meets it: "Try it on a sample", then the sample's
// files (made by the page) read back.
async function sample(command) {
  await withPage({}, async (page, context, requests) => {
    // Opened from the disk, as a reader opens a page saved beside the
    // magazine, or from the server.
    const start = command.fromDisk ? pathToFileURL(path.resolve(pageDir, 'index.html')).href : origin + '/index.html';
    await page.goto(start);
    await page.click('#try-sample');
    await waitForEnd(page);
    await runAgain(page, command.again || 0);
    report(await readScreen(page), await requestsOf(page, requests), 1 + (command.again || 0));
    const files = engine === 'webkit' ? [] : await readStorage(page, 'sample').catch(() => []);
    for (const file of files) out('sample ' + file.name + ' ' + (file.data ? file.data.length : 0));
  });
}

// The page's screen alone, drawn with the cells given (no run): for every
// attribute byte in its colours and blink.
async function draw(command) {
  await withPage({}, async (page, context, requests) => {
    await page.goto(origin + '/index.html');
    await page.evaluate(kScreenView + '\nglobalThis.__ScreenView = ScreenView;');
    await page.evaluate((command) => {
      const view = new __ScreenView(document.getElementById('screen'), document.getElementById('cursor'),
                                  document.getElementById('flash'));
      const [cols, rows] = command.size;
      view.reset(cols, rows, 0x07);
      for (let row = 0; row < rows; ++row) {
        const cells = command.cells.slice(row * cols, (row + 1) * cols);
        view.showRow(row + 1, Uint16Array.from(cells, ([glyph]) => glyph), Uint8Array.from(cells, ([, attr]) => attr));
      }
      const [col, row] = command.cursor;
      view.showCursor(col, row, command.cells[(row - 1) * cols + col - 1][1]);
    }, command);
    report(await readScreen(page), await requestsOf(page, requests), 0);
  });
}

// The layout shift from the page's navigation to the frame after a run's
// first statement, as Chromium counts it, a shift just after the reader's
// click included: the entries come later than their frames, each with its
// time.
const kWatchShifts = `globalThis.__shiftEntries = [];
globalThis.__startFrame = null;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) __shiftEntries.push([entry.startTime, entry.value]);
}).observe({type: 'layout-shift', buffered: true});
addEventListener('statement-end', (e) => {
  if (e.detail !== 1) return;
  requestAnimationFrame(() => requestAnimationFrame(() => { __startFrame = performance.now(); }));
}, true);`;

async function layout(command) {
  for (const size of command.sizes) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: size.width, height: size.height, deviceScaleFactor: size.mobile ? 3 : 1,
                            isMobile: !!size.mobile, hasTouch: !!size.mobile});
    await page.evaluateOnNewDocument(kWatchShifts + kTestPage);
    await page.goto(origin + '/index.html');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const said = [];
    // Where the page is wider than the device, or a column outside it:
    // against the device's width, which a mobile browser's innerWidth is
    // not once the page overflows.
    const check = async (when) => {
      const found = await page.evaluate((width) => {
        const faults = [];
        const scroll = document.documentElement.scrollWidth;
        if (scroll > width) faults.push('the page is ' + scroll + ' px wide');
        for (const row of document.getElementById('screen').children) {
          const box = row.getBoundingClientRect();
          if (box.left < 0 || box.right > width) faults.push('a row runs from ' + box.left + ' to ' + box.right);
        }
        const cell = getComputedStyle(document.getElementById('display')).getPropertyValue('width');
        return {faults, cell};
      }, size.width);
      for (const fault of found.faults) said.push(when + ': ' + fault);
    };
    await check('at first');
    await page.click('#try-sample');
    // The shift as the page loaded and the run started: what comes at its
    // end (the words, what to save) comes below the screen, and moves only
    // what is below them.
    await waitForEnd(page);
    await page.waitForFunction(() => __startFrame !== null, {timeout: kRunTimeoutMs});
    const shifts = await page.evaluate(() => __shiftEntries.filter(([at]) => at <= __startFrame)
        .reduce((sum, [, value]) => sum + value, 0));
    await check('after a run');
    const end = await page.evaluate(() => {
      const box = document.getElementById('status').getBoundingClientRect();
      return {top: box.top, bottom: box.bottom, height: innerHeight, focus: document.activeElement.id};
    });
    // Within a pixel: a scroll to the words may leave a fraction of one.
    if (end.top < -1 || end.bottom > end.height + 1) said.push(`the words at the end run from ${end.top} to ${end.bottom}, out of a ${end.height} px window`);
    out(`layout ${size.name} focus ${end.focus || 'none'} shift ${shifts.toFixed(4)}`);
    for (const fault of said) out(`layout ${size.name} fault ${fault}`);
    await context.close();
  }
}

// Offline: the page loaded from the server once, kept by its worker, then
// the network cut and the page loaded again; installable.
async function offline() {
  const context = browser.defaultBrowserContext();
  const page = await context.newPage();
  try {
    await page.evaluateOnNewDocument(kTestPage);
    await page.goto(origin + '/index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: kRunTimeoutMs})
        .catch(() => page.reload());
    const cdp = await page.createCDPSession();
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    for (const error of installabilityErrors) out('installability ' + error.errorId);
    await cdp.detach();
    await page.setOfflineMode(true);
    await page.reload();
    await page.click('#try-sample');
    await waitForEnd(page);
    report(await readScreen(page), [], 1);
  } finally {
    await page.setOfflineMode(false).catch(() => {});
    await page.close();
  }
}

// axe-core, pinned with the driver, in the page: at first view, during a run
// (held at its first file call) and after it.
const kAxe = readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');
async function axe(command) {
  const entries = readMagazine(command.dir);
  const name = 'magazine-' + ++runs;
  await withPage({holdForKey: {call: 'getFileHandle', nth: 1}}, async (page) => {
    await page.setBypassCSP(true);
    await page.goto(origin + '/__suite/blank.html');
    await fillStorage(page, name, entries);
    const audit = async (phase) => {
      await page.evaluate(kAxe);
      const violations = await page.evaluate(async () => (await axe.run(document)).violations
          .map((v) => v.id + ' ' + v.nodes.map((n) => n.target.join(' ')).join(', ')));
      out('axe ' + phase + ' ran');
      for (const v of violations) out('axe ' + phase + ' ' + v);
    };
    await page.goto(origin + '/index.html');
    await audit('first-view');
    await page.goto(origin + '/index.html?opfs=' + encodeURIComponent(name));
    await page.waitForFunction(() => __suite.holding, {timeout: kRunTimeoutMs});
    await audit('during-a-run');
    await pressBreak(page, 'KeyC');
    await waitForEnd(page);
    await audit('after-a-run');
    await page.setBypassCSP(false);
    await emptyStorage(name);
  });
}

// The screen's font, as the page got it and draws it.
const kFontFamily = 'PC VGA 9x16';
// Code page 437's upper half and its graphic low glyphs: a double line, a
// shade, a block, a letter and a smiling face.
const kFontGlyphs = ['\u2550', '\u2591', '\u2588', '\u00c7', '\u263a'];
async function font() {
  await withPage({}, async (page) => {
    await page.goto(origin + '/index.html');
    await page.click('#try-sample');
    await waitForEnd(page);
    const lines = await page.evaluate(async (family, glyphs, worker) => {
      await document.fonts.ready;
      const said = [];
      const faces = [...document.fonts].filter((face) => face.family.replace(/^"|"$/g, '') === family);
      said.push('status ' + (faces.length > 0 ? faces.map((face) => face.status).join(',') : 'none'));
      const file = await fetch('vga9x16.woff2').catch(() => null);
      if (file !== null && file.ok && (await file.arrayBuffer()).byteLength > 0) said.push('served');
      const display = document.getElementById('display');
      const span = document.querySelector('#screen .row span');
      const range = document.createRange();
      range.setStart(span.firstChild, 0);
      range.setEnd(span.firstChild, 1);
      said.push('cell ' + range.getBoundingClientRect().width + ' ' + parseFloat(getComputedStyle(span).height));
      const shown = display.getBoundingClientRect();
      said.push('shown ' + shown.width + ' ' + shown.height);
      // Each glyph drawn in the screen's own list of fonts, and in that list
      // without its first: the same pixels mean the VGA's glyph was not used.
      const fonts = getComputedStyle(display).fontFamily;
      const fallbacks = fonts.slice(fonts.indexOf(',') + 1);
      const paint = (text, list) => {
        const canvas = document.createElement('canvas');
        canvas.width = 40;
        canvas.height = 40;
        const g = canvas.getContext('2d');
        g.font = '32px ' + list;
        g.textBaseline = 'top';
        g.fillStyle = '#ffffff';
        g.fillText(text, 4, 4);
        return g.getImageData(0, 0, 40, 40).data.join(',');
      };
      for (const glyph of glyphs) {
        said.push('glyph ' + glyph.codePointAt(0).toString(16).toUpperCase().padStart(4, '0') + ' ' +
                  (paint(glyph, fonts) !== paint(glyph, fallbacks) ? 'own' : 'fallback'));
      }
      const policy = document.querySelector('meta[http-equiv="Content-Security-Policy"]').content;
      const fontSrc = policy.split(';').map((part) => part.trim()).find((part) => part.startsWith('font-src '));
      said.push('policy ' + (fontSrc || 'none'));
      if (worker) {
        // The worker installed, or given up (a file of its list missing).
        const registration = await navigator.serviceWorker.getRegistration();
        const installed = registration && (registration.installing || registration.waiting || registration.active);
        if (installed) {
          await new Promise((resolve) => {
            const settled = () => installed.state === 'activated' || installed.state === 'redundant';
            if (settled()) resolve();
            installed.addEventListener('statechange', () => settled() && resolve());
          });
        }
        for (const key of await caches.keys()) {
          for (const request of await (await caches.open(key)).keys()) said.push('kept ' + new URL(request.url).pathname.slice(1));
        }
      }
      return said;
    }, kFontFamily, kFontGlyphs, engine !== 'webkit');
    for (const line of lines) out('font ' + line);
  });
}

out('ready ' + origin);
const lines = readline.createInterface({input: process.stdin});
for await (const line of lines) {
  if (line.trim() === '') continue;
  let command;
  try {
    command = JSON.parse(line);
    if (command.op === 'quit') break;
    if (command.op === 'run') await run(command);
    else if (command.op === 'choose') await choose(command);
    else if (command.op === 'sample') await sample(command);
    else if (command.op === 'draw') await draw(command);
    else if (command.op === 'layout') await layout(command);
    else if (command.op === 'offline') await offline(command);
    else if (command.op === 'axe') await axe(command);
    else if (command.op === 'font') await font(command);
    else throw new Error('no such command: ' + command.op);
  } catch (e) {
    out('error ' + (e && e.stack ? e.stack : String(e)));
  }
  out('end');
}
await browser.close();
server.close();
