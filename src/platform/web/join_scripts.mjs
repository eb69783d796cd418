// Joins the page's scripts into the two the page loads, so that a browser
// asks for few files:
//   node join_scripts.mjs OUT --wasm PROGRAM.wasm GLUE.js
//     the program's WebAssembly as base64, compiled as soon as the script
//     runs, then emscripten's glue: quorva8-fix.js;
//   node join_scripts.mjs OUT SCRIPT.js...
//     the page's own scripts, in order: page.js.
// The WebAssembly travels as a string because a page opened from the disk
// may load scripts beside it but fetch nothing.
import {readFileSync, writeFileSync} from 'node:fs';

const [, , out, ...rest] = process.argv;
let text = '';
if (rest[0] === '--wasm') {
  const base64 = readFileSync(rest[1]).toString('base64');
  text += '// The fixer, compiled by the build from its C++ sources to WebAssembly.\n' +
          `const kQuorva8FixProgram = WebAssembly.compile(Uint8Array.from(atob('${base64}'), ` +
          '(c) => c.charCodeAt(0)));\n';
  rest.splice(0, 2);
}
for (const file of rest) text += readFileSync(file, 'utf8').replace(/\n*$/, '\n');
writeFileSync(out, text);
