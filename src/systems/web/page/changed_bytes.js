// How many bytes of each target a run changed: the page reads the ranges
// the fix rewrites (kPatchRanges, made at build time from the program's own
// table in src/fixer/patch_block.h) before the run and again after it, and
// compares them. The run itself is left as it is: these reads go through the
// directory's listing of its entries, never through the calls the run makes.
import {kPatchRanges} from 'patch-ranges';

import {dosUpper, kInfoName, kProgramName} from './magazine_names.js';

// The targets in the order the words name them.
const kTargets = [kInfoName, kProgramName];

// The entry each target stands for, as the program finds it: the exact
// name, else the one name that matches it as DOS compares names; null for
// none. One listing for both: a listing of the browser's storage is the
// slow part of these reads.
async function targetHandles(directory) {
  const exact = {};
  const matches = {};
  for (const name of kTargets) matches[name] = [];
  for await (const handle of directory.values()) {
    if (handle.kind !== 'file') continue;
    for (const name of kTargets) {
      if (handle.name === name) exact[name] = handle;
      else if (dosUpper(handle.name) === name) matches[name].push(handle);
    }
  }
  const handles = {};
  for (const name of kTargets) {
    handles[name] = exact[name] ?? (matches[name].length === 1 ? matches[name][0] : null);
  }
  return handles;
}

// The bytes of every range of each target, {DIR8.DAT: [Uint8Array...],
// ...}, a range past a file's end shorter or empty; null where a target
// cannot be read, and then nothing is said of what changed. The ranges are
// read side by side: the run waits for the first reading.
export async function readPatchRanges(directory) {
  try {
    const handles = await targetHandles(directory);
    if (kTargets.some((name) => handles[name] === null)) return null;
    const files = await Promise.all(kTargets.map((name) => handles[name].getFile()));
    const ranges = {};
    await Promise.all(kTargets.map(async (name, i) => {
      ranges[name] = await Promise.all(kPatchRanges.filter((r) => r.target === name).map(
          async (row) => new Uint8Array(await files[i].slice(row.position, row.position + row.length).arrayBuffer())));
    }));
    return ranges;
  } catch (e) {
    return null;
  }
}

// {DIR8.DAT: N, QUORVA8.EXE: M}: the bytes of the ranges that differ, a byte
// the file did not have before (or no longer has) counted as changed; null
// where either read failed.
export function changedBytes(before, after) {
  if (before === null || after === null) return null;
  const counts = {};
  for (const name of kTargets) {
    let changed = 0;
    before[name].forEach((was, i) => {
      const now = after[name][i];
      const common = Math.min(was.length, now.length);
      for (let at = 0; at < common; ++at) changed += was[at] !== now[at];
      changed += Math.max(was.length, now.length) - common;
    });
    counts[name] = changed;
  }
  return counts;
}

export const kAlreadyFixedWords = 'Already fixed: the run wrote the same bytes again.';

function countWords(count) {
  return count.toLocaleString('en') + (count === 1 ? ' byte changed' : ' bytes changed');
}

// "DIR8.DAT: 1,234 bytes changed; QUORVA8.EXE: 27,801 bytes changed.", or
// the already fixed copy said as that; '' when the counts are not known.
export function changedWords(counts) {
  if (counts === null) return '';
  if (kTargets.every((name) => counts[name] === 0)) return kAlreadyFixedWords;
  return kTargets.map((name) => name + ': ' + countWords(counts[name]) +
                                (counts[name] === 0 ? ' (it was already fixed)' : '')).join('; ') + '.';
}
