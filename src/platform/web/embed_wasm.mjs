// Writes the program's WebAssembly as base64 in a script of its own, which
// the page loads with a script tag: a page opened from the disk may load
// scripts beside it but fetch nothing, and a page whose policy forbids
// fetching data: URLs can still decode a string.
//   node embed_wasm.mjs PROGRAM.wasm OUT.js
import {readFileSync, writeFileSync} from 'node:fs';

const [, , wasm, out] = process.argv;
const base64 = readFileSync(wasm).toString('base64');
writeFileSync(out, "'use strict';\n// The fixer as WebAssembly, made by the build from the C++ sources.\n" +
               `const kQuorva8FixWasm = '${base64}';\n`);
