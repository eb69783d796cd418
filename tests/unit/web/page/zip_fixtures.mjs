// Archives as readers hold them, made with zip(1) in a folder of their own:
// the magazine's three files (a few KiB of bytes that deflate, not the real
// sizes: nothing here depends on them), a text and a folder of notes beside
// them.
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

// Random bytes folded onto a few letters: they deflate, as a program's do.
export function compressible(size, seed) {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = 0x41 + ((x >>> 0) % 6);
  }
  return bytes;
}

export const kMagazine = {
  'DIR8.DAT': compressible(9000, 1),
  'QUORVA8.EXE': compressible(3000, 2),
  'FIXING.DAT': compressible(1500, 3),
};

// `entries`: [path, bytes | null for a folder | {link: target}] in the
// archive's order; `zipArgs` given to zip before the archive's name;
// `comment` the archive's, by -z; `pipe`: zip writes to a pipe, as it does
// when it cannot seek back, every entry followed by a data descriptor.
// Resolves to the archive's bytes.
export function makeZip(entries, {zipArgs = [], comment = null, pipe = false} = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'zip-fixture-'));
  try {
    const src = path.join(dir, 'src');
    mkdirSync(src);
    for (const [name, what] of entries) {
      const file = path.join(src, name);
      if (what === null) {
        mkdirSync(file, {recursive: true});
        continue;
      }
      mkdirSync(path.dirname(file), {recursive: true});
      if (what.link !== undefined) symlinkSync(what.link, file);
      else writeFileSync(file, what);
    }
    const names = entries.map(([name, what]) => (what === null ? name.replace(/\/?$/, '/') : name));
    const args = [...(comment === null ? [] : ['-z']), ...zipArgs];
    const quoted = (word) => "'" + word.replace(/'/g, "'\\''") + "'";
    const out = path.join(dir, 'made.zip');
    const command = pipe ? `zip -q ${args.map(quoted).join(' ')} - ${names.map(quoted).join(' ')} | cat > ${quoted(out)}`
                         : `zip -q ${args.map(quoted).join(' ')} ${quoted(out)} ${names.map(quoted).join(' ')}`;
    // zip reads the comment -z asks for from its standard input.
    execFileSync('sh', ['-c', command], {cwd: src, input: comment === null ? '' : comment + '\n', stdio: ['pipe', 'pipe', 'pipe']});
    return new Uint8Array(readFileSync(out));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// The magazine in `folder` ("" or "NAME/") beside a text and a folder of notes.
export function magazineEntries(folder = '', {lowerCase = false, patch = true} = {}) {
  const named = (name) => folder + (lowerCase ? name.toLowerCase() : name);
  const entries = [['README.TXT', compressible(2000, 4)]];
  if (folder !== '') entries.push([folder, null]);
  entries.push([named('DIR8.DAT'), kMagazine['DIR8.DAT']], [named('QUORVA8.EXE'), kMagazine['QUORVA8.EXE']]);
  if (patch) entries.push([named('FIXING.DAT'), kMagazine['FIXING.DAT']]);
  entries.push(['EXTRAS/', null], ['EXTRAS/NOTES.TXT', compressible(5000, 5)]);
  return entries;
}

// Reads a Blob's bytes.
export async function bytesOfBlob(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}
