// How many bytes of each target a run changed: the page reads the ranges
// the fix rewrites (kPatchRanges, made at build time from the program's own
// table in src/fixer/patch_block.h) before the run and again after it, and
// compares them. The run itself is left as it is: these reads go through the
// directory's listing of its entries, never through the calls the run makes.
import {kPatchRanges} from 'patch-ranges';

import {dosUpper, kInfoName, kProgramName} from './magazine_names.js';

// The targets in the order the words name them.
const kTargets = [kInfoName, kProgramName];

// The entry `name` stands for, as the program finds it: the exact name,
// else the one name that matches it as DOS compares names; null for none.
async function targetHandle(directory, name) {
  const matches = [];
  for await (const handle of directory.values()) {
    if (handle.kind !== 'file') continue;
    if (handle.name === name) return handle;
    if (dosUpper(handle.name) === name) matches.push(handle);
  }
  return matches.length === 1 ? matches[0] : null;
}

// The bytes of every range of each target, {DIR8.DAT: [Uint8Array...],
// ...}, a range past a file's end shorter or empty; null where a target
// cannot be read, and then nothing is said of what changed.
export async function readPatchRanges(directory) {
  try {
    const ranges = {};
    for (const name of kTargets) {
      const handle = await targetHandle(directory, name);
      if (handle === null) return null;
      const file = await handle.getFile();
      ranges[name] = [];
      for (const row of kPatchRanges.filter((r) => r.target === name)) {
        ranges[name].push(new Uint8Array(await file.slice(row.position, row.position + row.length).arrayBuffer()));
      }
    }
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
