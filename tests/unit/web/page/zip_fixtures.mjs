// Archives as readers hold them, made with zip(1) in a folder of their own:
// the magazine's three files (a few KiB of bytes that deflate, not the real
// sizes: nothing here depends on them), a text and a folder of notes beside
// them.
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync} from 'node:fs';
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
// `comment` the archive's, by -z, or `entryComments` one for each entry, by
// -c; `pipe`: zip writes to a pipe, as it does when it cannot seek back,
// every entry followed by a data descriptor. Resolves to the archive's
// bytes.
export function makeZip(entries, {zipArgs = [], comment = null, entryComments = null, pipe = false} = {}) {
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
    // One date for every file, of a time apart from its date in DOS's
    // fields (as they could be equal for two seconds of a day), so that a
    // swap of the two shows.
    const kDate = new Date(1994, 5, 12, 13, 45, 20);
    for (const [name, what] of entries) {
      if (what === null || what.link === undefined) utimesSync(path.join(src, name), kDate, kDate);
    }
    const names = entries.map(([name, what]) => (what === null ? name.replace(/\/?$/, '/') : name));
    const args = [...(comment === null ? [] : ['-z']), ...(entryComments === null ? [] : ['-c']), ...zipArgs];
    const quoted = (word) => "'" + word.replace(/'/g, "'\\''") + "'";
    const out = path.join(dir, 'made.zip');
    const command = pipe ? `zip -q ${args.map(quoted).join(' ')} - ${names.map(quoted).join(' ')} | cat > ${quoted(out)}`
                         : `zip -q ${args.map(quoted).join(' ')} ${quoted(out)} ${names.map(quoted).join(' ')}`;
    // zip reads the comments -z and -c ask for from its standard input.
    const input = comment !== null ? comment + '\n' : entryComments !== null ? entryComments.join('\n') + '\n' : '';
    execFileSync('sh', ['-c', command], {cwd: src, input, stdio: ['pipe', 'pipe', 'pipe']});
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

// A DOS program's first bytes, as a self-extractor's stub starts: "MZ",
// then bytes that hold a local header's signature and an end record's, which
// a reader must not take for the archive's.
export function dosStub(size = 1234) {
  const stub = compressible(size, 9);
  stub.set([0x4d, 0x5a], 0);
  stub.set([0x50, 0x4b, 0x03, 0x04], 100);
  stub.set([0x50, 0x4b, 0x05, 0x06], 200);
  return stub;
}

// `stub` put before the archive `bytes`: with its offsets as they were, as
// `cat stub.exe magazine.zip > MAG8.EXE` leaves them, or, `adjusted`, made
// to count the stub by `zip -A`, as a self-extractor is made.
export function selfExtracting(bytes, stub, {adjusted = false} = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'zip-fixture-'));
  try {
    const file = path.join(dir, 'MAG8.EXE');
    writeFileSync(file, Buffer.concat([stub, bytes]));
    if (adjusted) execFileSync('zip', ['-q', '-A', file], {stdio: 'pipe'});
    return new Uint8Array(readFileSync(file));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// Reads a Blob's bytes.
export async function bytesOfBlob(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

// The archive with `comment` (bytes) as its comment, in place of its own.
export function withComment(bytes, comment) {
  const end = bytes.length - 22 - new DataView(bytes.buffer, bytes.byteOffset).getUint16(bytes.length - 2, true);
  const out = new Uint8Array(end + 22 + comment.length);
  out.set(bytes.subarray(0, end + 22));
  out.set(comment, end + 22);
  new DataView(out.buffer).setUint16(end + 20, comment.length, true);
  return out;
}

// An archive with no entry: its end record alone.
export function emptyArchive() {
  const out = new Uint8Array(22);
  new DataView(out.buffer).setUint32(0, 0x06054b50, true);
  return out;
}

// The archive (of zip(1), no 64-bit records, no comment) with a directory
// as a 64-bit archive of its size would have it: every entry's sizes and
// offset in a 64-bit extra field, the 32-bit ones saying 0xFFFFFFFF, a
// 64-bit end record and its locator, the end record's fields at their
// most. `values(i, {size, compressedSize, offset})` may give others;
// `fields` names those of the three that go in the 64-bit field.
export function widen(bytes, values = (i, real) => real, fields = ['size', 'compressedSize', 'offset']) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  const count = v.getUint16(end + 10, true);
  const start = v.getUint32(end + 16, true);
  const records = [];
  for (let i = 0, at = start; i < count; ++i) {
    const nameLength = v.getUint16(at + 28, true);
    const extraLength = v.getUint16(at + 30, true);
    const commentLength = v.getUint16(at + 32, true);
    const wide = values(i, {size: v.getUint32(at + 24, true), compressedSize: v.getUint32(at + 20, true),
                            offset: v.getUint32(at + 42, true)});
    // In the format's order: the size, the compressed size, the offset.
    const inWide = [['size', 24], ['compressedSize', 20], ['offset', 42]].filter(([field]) => fields.includes(field));
    const fieldSize = 4 + 8 * inWide.length;
    const record = new Uint8Array(46 + nameLength + extraLength + fieldSize + commentLength);
    const r = new DataView(record.buffer);
    record.set(bytes.subarray(at, at + 46 + nameLength + extraLength));
    r.setUint16(30, extraLength + fieldSize, true);
    const z = 46 + nameLength + extraLength;
    r.setUint16(z, 0x0001, true);
    r.setUint16(z + 2, fieldSize - 4, true);
    inWide.forEach(([field, at32], k) => {
      r.setUint32(at32, 0xffffffff, true);
      r.setBigUint64(z + 4 + 8 * k, BigInt(wide[field]), true);
    });
    record.set(bytes.subarray(at + 46 + nameLength + extraLength, at + 46 + nameLength + extraLength + commentLength), z + fieldSize);
    records.push(record);
    at += 46 + nameLength + extraLength + commentLength;
  }
  const directorySize = records.reduce((n, r) => n + r.length, 0);
  const out = new Uint8Array(start + directorySize + 56 + 20 + 22);
  out.set(bytes.subarray(0, start));
  let at = start;
  for (const record of records) {
    out.set(record, at);
    at += record.length;
  }
  const o = new DataView(out.buffer);
  const end64 = at;
  o.setUint32(at, 0x06064b50, true);
  o.setBigUint64(at + 4, 44n, true);
  o.setUint16(at + 12, 45, true);
  o.setUint16(at + 14, 45, true);
  o.setBigUint64(at + 24, BigInt(count), true);
  o.setBigUint64(at + 32, BigInt(count), true);
  o.setBigUint64(at + 40, BigInt(directorySize), true);
  o.setBigUint64(at + 48, BigInt(start), true);
  at += 56;
  o.setUint32(at, 0x07064b50, true);
  o.setBigUint64(at + 8, BigInt(end64), true);
  o.setUint32(at + 16, 1, true);
  at += 20;
  o.setUint32(at, 0x06054b50, true);
  o.setUint16(at + 8, 0xffff, true);
  o.setUint16(at + 10, 0xffff, true);
  o.setUint32(at + 12, 0xffffffff, true);
  o.setUint32(at + 16, 0xffffffff, true);
  return out;
}
