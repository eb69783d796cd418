// Puts the page together in OUT_DIR from its parts, so that a browser asks
// for few files and the page's policy stays strict:
//   node assemble_page.mjs OUT_DIR INDEX.html CSS PROGRAM.wasm GLUE.js TABLE.tsv
//        PATCH.h WORKER.js HOST.h HOST.cc ENTRY.js --copy FILE...
// - index.html: INDEX.html with the style sheet CSS put inside it in place of
//   {{PAGE_CSS}}, and its SHA-256 in place of {{PAGE_CSS_SHA256}}, for the
//   Content-Security-Policy to allow that style sheet and no other;
// - quorva8-fix.js: the fixer's WebAssembly in base64, compiled as soon as
//   the script runs (a page opened from the disk may load scripts beside it
//   but fetch nothing), then emscripten's glue;
// - page.js: the page's own modules from ENTRY.js on, the libraries they
//   import from npm (fflate) and the words of every report location from
//   TABLE.tsv (the table the README's and the man page's come from, imported
//   as 'report-words') and the byte ranges the fix rewrites, read from the
//   program's own patch table in PATCH.h (imported as 'patch-ranges'),
//   bundled by esbuild into one classic script and
//   minified: a page opened from the disk can run a classic script beside
//   it, never a module (a module is fetched, and file:// has no fetch);
// - the FILEs after --copy, as they are;
// - service-worker.js: WORKER.js with the list of the page's files and their
//   SHA-256 in place of {{PAGE_FILES}} and {{PAGE_FILES_SHA256}}.
// The build fails unless run.js's `host` answers exactly the calls HOST.h
// declares, and HOST.cc asks the host for exactly those (host_calls.mjs).
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {build} from 'esbuild';

import {hostCallFaults} from './host_calls.mjs';

const [, , out, index, css, wasm, glue, table, patchHeader, worker, hostHeader, hostSource, entry, ...rest] = process.argv;
const copies = rest[0] === '--copy' ? rest.slice(1) : [];
mkdirSync(out, {recursive: true});

// The seam between the program and the page, checked before anything is
// made of it: a call the host does not answer would fail only when a run
// reaches it.
const hostFaults = hostCallFaults(readFileSync(hostHeader, 'utf8'), readFileSync(hostSource, 'utf8'),
                                  readFileSync(path.join(path.dirname(entry), 'run.js'), 'utf8'));
if (hostFaults.length > 0) {
  console.error(hostFaults.map((fault) => `${hostHeader}: ${fault}`).join('\n'));
  process.exit(1);
}

const style = readFileSync(css, 'utf8');
writeFileSync(path.join(out, 'index.html'),
              readFileSync(index, 'utf8').replace('{{PAGE_CSS_SHA256}}', createHash('sha256').update(style, 'utf8').digest('base64'))
                  .replace('{{PAGE_CSS}}', () => style));

const base64 = readFileSync(wasm).toString('base64');
writeFileSync(path.join(out, 'quorva8-fix.js'),
              '// The fixer, compiled by the build from its C++ sources to WebAssembly\n' +
              '// (its bytes out of base64 by a plain loop: Uint8Array.from over a string\n' +
              '// took milliseconds of the page\'s start).\n' +
              `const kQuorva8FixProgram = WebAssembly.compile(((text) => {\n` +
              '  const bytes = new Uint8Array(text.length);\n' +
              '  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);\n' +
              '  return bytes;\n' +
              `})(atob('${base64}')));\n` + readFileSync(glue, 'utf8'));

// The table's columns, as docs/report-locations.tsv describes them.
const kLocation = 0;
const kOperation = 2;
const kCodes = 3;
const kFiles = 4;
const kAdvice = 5;
const kWebCodes = 6;
const kWebFiles = 7;
const kColumns = 8;

// "2 not there; 5 refused" as {2: 'not there', 5: 'refused'}.
function codeWords(list) {
  const words = {};
  for (const item of list.split('; ')) {
    const m = /^(\d+) (.*)$/.exec(item);
    if (m) words[m[1]] = m[2];
  }
  return words;
}

// "For DIR8.DAT: A. For QUORVA8.EXE: B." as {'DIR8.DAT': 'A.', ...};
// anything else as the words of any target, ''.
function fileWords(text) {
  const parts = text.split(/(?:^| )For ([A-Z0-9.]+): /).slice(1);
  if (parts.length === 0) return {'': text};
  const words = {};
  for (let i = 0; i < parts.length; i += 2) words[parts[i]] = parts[i + 1];
  return words;
}

function reportWords(tsv) {
  const words = {};
  for (const line of readFileSync(tsv, 'utf8').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const f = line.split('\t');
    if (f.length !== kColumns) throw new Error(`${tsv}: want ${kColumns} columns: ${line}`);
    if (f[kWebCodes].startsWith('Never')) continue;
    words[f[kLocation]] = {
      operation: f[kOperation],
      codes: codeWords(f[kWebCodes] === '-' ? f[kCodes] : f[kWebCodes]),
      files: fileWords(f[kWebFiles] === '-' ? f[kFiles] : f[kWebFiles]),
      advice: f[kAdvice] === '-' ? '' : f[kAdvice],
    };
  }
  return words;
}

// 'report-words', a module made here from the table.
const reportWordsModule = {
  name: 'report-words',
  setup(bundler) {
    bundler.onResolve({filter: /^report-words$/}, () => ({path: path.resolve(table), namespace: 'report-words'}));
    bundler.onLoad({filter: /.*/, namespace: 'report-words'}, () => ({
      contents: `export const kReportWords = ${JSON.stringify(reportWords(table))};`,
      loader: 'js',
    }));
  },
};

// The rows of the program's patch table (`PatchTable` in PATCH.h), each
// `{kInfoFileName, 778849, 62424},`, with the names its targets stand for
// (`constexpr char kInfoFileName[] = "DIR8.DAT";`): the page says what a run
// changed from the same ranges the program rewrites, never a copy of them.
function patchRanges(header) {
  const text = readFileSync(header, 'utf8');
  const names = {};
  for (const m of text.matchAll(/constexpr char (\w+)\[\] = "([^"]*)";/g)) names[m[1]] = m[2];
  const table = /PatchTable\[\] = \{([^;]*)\};/.exec(text);
  if (table === null) throw new Error(`${header}: no PatchTable`);
  const ranges = [];
  for (const m of table[1].matchAll(/\{\s*(\w+),\s*(\d+),\s*(\d+)\s*\}/g)) {
    if (names[m[1]] === undefined) throw new Error(`${header}: PatchTable names ${m[1]}, which it does not define`);
    ranges.push({target: names[m[1]], position: Number(m[2]), length: Number(m[3])});
  }
  if (ranges.length === 0) throw new Error(`${header}: PatchTable has no rows the page can read`);
  return ranges;
}

// 'patch-ranges', a module made here from the program's table.
const patchRangesModule = {
  name: 'patch-ranges',
  setup(bundler) {
    bundler.onResolve({filter: /^patch-ranges$/}, () => ({path: path.resolve(patchHeader), namespace: 'patch-ranges'}));
    bundler.onLoad({filter: /.*/, namespace: 'patch-ranges'}, () => ({
      contents: `export const kPatchRanges = ${JSON.stringify(patchRanges(patchHeader))};`,
      loader: 'js',
    }));
  },
};

// Each library bundled (a package under node_modules), named at the head of
// page.js with its version, copyright and licence.
function libraryNotice(inputs) {
  const packages = new Set();
  for (const input of Object.keys(inputs)) {
    const m = /(^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
    if (m) packages.add(input.slice(0, m.index + m[0].length));
  }
  return [...packages].sort().map((dir) => {
    const info = JSON.parse(readFileSync(path.join(dir, 'package.json'), 'utf8'));
    const copyright = readFileSync(path.join(dir, 'LICENSE'), 'utf8').split('\n').find((line) => line.startsWith('Copyright'));
    return `/* ${info.name} ${info.version}, bundled. ${copyright}. ${info.license} licence: ` +
           'THIRD-PARTY-NOTICES.txt holds its text. */\n';
  }).join('');
}

const bundled = await build({
  entryPoints: [entry],
  bundle: true,
  format: 'iife',
  minify: true,
  // Nothing lowered: the code is as written, for the browsers the page is
  // for, and esbuild adds no helper of its own.
  target: 'esnext',
  charset: 'utf8',
  legalComments: 'none',
  plugins: [reportWordsModule, patchRangesModule],
  metafile: true,
  write: false,
  logLevel: 'warning',
});
writeFileSync(path.join(out, 'page.js'),
              '// The page\'s own scripts, bundled and minified; their sources are in the\n' +
              '// project\'s src/systems/web/page/.\n' + libraryNotice(bundled.metafile.inputs) +
              // Strict, as the modules were: the bundle is a plain script.
              '\'use strict\';\n' + bundled.outputFiles[0].text);

for (const file of copies) copyFileSync(file, path.join(out, path.basename(file)));

// The worker keeps the page's files, itself aside.
const kept = ['index.html', 'quorva8-fix.js', 'page.js', ...copies.map((file) => path.basename(file))];
const hash = createHash('sha256');
for (const name of kept) hash.update(readFileSync(path.join(out, name)));
writeFileSync(path.join(out, 'service-worker.js'),
              readFileSync(worker, 'utf8').replace('{{PAGE_FILES}}', JSON.stringify(kept))
                  .replace('{{PAGE_FILES_SHA256}}', hash.digest('hex').slice(0, 16)));
