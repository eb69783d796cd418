// The sample behind "Try it on a sample": a made-up magazine, made new
// each time.
import {kInfoName, kPatchName, kProgramName} from './magazine_names.js';
import {MemoryDirectory} from './memory_directory.js';

// A made-up magazine, as scripts/demo makes one: random bytes of the right
// sizes (nobody has the real files), the magazine's files a little longer
// than the ranges the fix rewrites.
const kSampleFiles = [[kInfoName, 901500], [kProgramName, 30000], [kPatchName, 135759]];

function randomBytes(size) {
  const bytes = new Uint8Array(size);
  const kMostAtOnce = 65536;  // what getRandomValues fills in one call
  for (let at = 0; at < size; at += kMostAtOnce) {
    crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + kMostAtOnce)));
  }
  return bytes;
}

// In the origin-private file system where the browser has one that can be
// written, otherwise in memory. Made new each time.
export async function makeSampleMagazine() {
  try {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry('sample', {recursive: true}).catch(() => {});
    const dir = await root.getDirectoryHandle('sample', {create: true});
    for (const [name, size] of kSampleFiles) {
      const writable = await (await dir.getFileHandle(name, {create: true})).createWritable();
      await writable.write(randomBytes(size));
      await writable.close();
    }
    return dir;
  } catch (e) {
    const dir = new MemoryDirectory('sample');
    for (const [name, size] of kSampleFiles) dir.add(name, randomBytes(size));
    return dir;
  }
}
