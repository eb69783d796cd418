// Puts the page together in OUT_DIR from its parts, so that a browser asks
// for few files and the page's policy stays strict:
//   node assemble_page.mjs OUT_DIR INDEX.html CSS PROGRAM.wasm GLUE.js SCRIPT.js... -- FILE...
// - index.html: INDEX.html with the style sheet CSS put inside it in place of
//   {{PAGE_CSS}}, and its SHA-256 in place of {{PAGE_CSS_SHA256}}, for the
//   Content-Security-Policy to allow that style sheet and no other;
// - quorva8-fix.js: the fixer's WebAssembly in base64, compiled as soon as
//   the script runs (a page opened from the disk may load scripts beside it
//   but fetch nothing), then emscripten's glue;
// - page.js: the page's own scripts, in order;
// - the FILEs after "--", as they are.
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

const [, , out, index, css, wasm, glue, ...rest] = process.argv;
const split = rest.indexOf('--');
const scripts = split < 0 ? rest : rest.slice(0, split);
const copies = split < 0 ? [] : rest.slice(split + 1);
mkdirSync(out, {recursive: true});

const style = readFileSync(css, 'utf8');
const hash = createHash('sha256').update(style, 'utf8').digest('base64');
writeFileSync(path.join(out, 'index.html'),
              readFileSync(index, 'utf8').replace('{{PAGE_CSS_SHA256}}', hash).replace('{{PAGE_CSS}}', () => style));

const base64 = readFileSync(wasm).toString('base64');
writeFileSync(path.join(out, 'quorva8-fix.js'),
              '// The fixer, compiled by the build from its C++ sources to WebAssembly.\n' +
              `const kQuorva8FixProgram = WebAssembly.compile(Uint8Array.from(atob('${base64}'), ` +
              '(c) => c.charCodeAt(0)));\n' + readFileSync(glue, 'utf8'));

writeFileSync(path.join(out, 'page.js'),
              scripts.map((file) => readFileSync(file, 'utf8').replace(/\n*$/, '\n')).join(''));

for (const file of copies) copyFileSync(file, path.join(out, path.basename(file)));
