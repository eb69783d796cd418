// A .zip read back record by record, apart from the page's own reader: the
// end record and its comment, every central record's fields, and each
// entry's local header, data and whatever follows it up to the next record
// (a data descriptor). Then a fixed archive held to the one it was made
// from: what a reader's unzip, or a later tool, sees of each entry must be
// what it saw before, but for the patched entries' contents.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

const kEnd = 0x06054b50;
const kCentral = 0x02014b50;
const kLocal = 0x04034b50;
const kZip64Field = 0x0001;
const kEnd64 = 0x06064b50;
const kLocator64 = 0x07064b50;

function view(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

// The extra field's records but the 64-bit sizes, which a rewritten entry
// writes anew: a list of [id, bytes as hex].
function extraRecords(bytes) {
  const v = view(bytes);
  const records = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    const id = v.getUint16(at, true);
    const size = v.getUint16(at + 2, true);
    if (id !== kZip64Field) records.push([id, Buffer.from(bytes.subarray(at + 4, at + 4 + size)).toString('hex')]);
    at += 4 + size;
  }
  return records;
}

// How many 64-bit fields an extra field holds: one at most.
function zip64Count(bytes) {
  const v = view(bytes);
  let count = 0;
  for (let at = 0; at + 4 <= bytes.length; at += 4 + v.getUint16(at + 2, true)) count += v.getUint16(at, true) === kZip64Field;
  return count;
}

function zip64Values(bytes) {
  const v = view(bytes);
  for (let at = 0; at + 4 <= bytes.length; at += 4 + v.getUint16(at + 2, true)) {
    if (v.getUint16(at, true) !== kZip64Field) continue;
    const values = [];
    for (let w = at + 4; w + 8 <= at + 4 + v.getUint16(at + 2, true); w += 8) {
      values.push(Number(v.getBigUint64(w, true)));
    }
    return values;
  }
  return [];
}

export function readRecords(bytes) {
  const v = view(bytes);
  let end = -1;
  for (let at = bytes.length - 22; at >= 0; --at) {
    if (v.getUint32(at, true) === kEnd) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new Error('no end record');
  const central = (at) => at + 4 <= bytes.length && v.getUint32(at, true) === kCentral;
  const commentLength = v.getUint16(end + 20, true);
  const archive = {
    count: v.getUint16(end + 10, true),
    directorySize: v.getUint32(end + 12, true),
    directoryStart: v.getUint32(end + 16, true),
    comment: Buffer.from(bytes.subarray(end + 22, end + 22 + commentLength)).toString('latin1'),
    trailing: bytes.length - (end + 22 + commentLength),
    entries: [],
    // How many bytes before the archive its offsets leave out (as `cat
    // stub archive` leaves them), and its locator's.
    shift: 0,
    locatorShift: 0,
  };
  let directoryEnd = end;
  // A 64-bit end record, where its locator before the end record says, or,
  // bytes put before the archive, just before that locator.
  if (end >= 20 && v.getUint32(end - 20, true) === kLocator64) {
    let at = Number(v.getBigUint64(end - 20 + 8, true));
    if (at + 4 > bytes.length || v.getUint32(at, true) !== kEnd64) {
      archive.locatorShift = end - 20 - 56 - at;
      at = end - 20 - 56;
    }
    if (v.getUint32(at, true) !== kEnd64) throw new Error('no 64-bit end record where its locator says');
    archive.count = Number(v.getBigUint64(at + 32, true));
    archive.directorySize = Number(v.getBigUint64(at + 40, true));
    archive.directoryStart = Number(v.getBigUint64(at + 48, true));
    directoryEnd = at;
  }
  // Where the directory is not where it says, it ends where the end records
  // start, as unzip finds it.
  if (archive.count > 0 && !central(archive.directoryStart) && central(directoryEnd - archive.directorySize)) {
    archive.shift = directoryEnd - archive.directorySize - archive.directoryStart;
    archive.directoryStart += archive.shift;
  }
  let at = archive.directoryStart;
  for (let i = 0; i < archive.count; ++i) {
    const {central, length} = centralRecordAt(bytes, at);
    central.offset += archive.shift;
    archive.entries.push({central});
    at += length;
  }
  const starts = [...archive.entries.map((e) => e.central.offset), archive.directoryStart].sort((a, b) => a - b);
  // What lies before the first record: a self-extractor's program.
  archive.leading = bytes.subarray(0, starts[0]);
  for (const entry of archive.entries) {
    const o = entry.central.offset;
    const {local, length} = localHeaderAt(bytes, o);
    entry.local = local;
    const next = starts[starts.indexOf(o) + 1];
    // What lies after the data, up to the next record: a descriptor or nothing.
    entry.after = next - (o + length + entry.central.compressedSize);
    entry.record = bytes.subarray(o, next);
  }
  return archive;
}

// The central record at `at`: its fields (the 64-bit values in place of
// those that say 0xFFFFFFFF, `wide` the names of those) and its length.
export function centralRecordAt(bytes, at) {
  const v = view(bytes);
  if (v.getUint32(at, true) !== kCentral) throw new Error(`no central record at ${at}`);
  const nameLength = v.getUint16(at + 28, true);
  const extraLength = v.getUint16(at + 30, true);
  const entryCommentLength = v.getUint16(at + 32, true);
  const fields = at + 46;
  const extra = bytes.subarray(fields + nameLength, fields + nameLength + extraLength);
  const central = {
    versionMade: v.getUint16(at + 4, true),
    versionNeeded: v.getUint16(at + 6, true),
    flags: v.getUint16(at + 8, true),
    method: v.getUint16(at + 10, true),
    time: v.getUint16(at + 12, true),
    date: v.getUint16(at + 14, true),
    crc: v.getUint32(at + 16, true),
    compressedSize: v.getUint32(at + 20, true),
    size: v.getUint32(at + 24, true),
    disk: v.getUint16(at + 34, true),
    internal: v.getUint16(at + 36, true),
    external: v.getUint32(at + 38, true),
    offset: v.getUint32(at + 42, true),
    name: Buffer.from(bytes.subarray(fields, fields + nameLength)).toString('latin1'),
    extra: extraRecords(extra),
    comment: Buffer.from(bytes.subarray(fields + nameLength + extraLength,
                                        fields + nameLength + extraLength + entryCommentLength)).toString('latin1'),
    wide: [],
    zip64Fields: zip64Count(extra),
  };
  const values = zip64Values(extra);
  for (const field of ['size', 'compressedSize', 'offset']) {
    if (central[field] !== 0xffffffff) continue;
    central[field] = values.shift();
    central.wide.push(field);
  }
  if (values.length > 0) throw new Error(`${central.name}: ${values.length} 64-bit values no field asks for`);
  return {central, length: 46 + nameLength + extraLength + entryCommentLength};
}

// The local header at `at`: its fields (the 64-bit sizes in place of those
// that say 0xFFFFFFFF) and its length up to the data.
export function localHeaderAt(bytes, at) {
  const v = view(bytes);
  if (v.getUint32(at, true) !== kLocal) throw new Error(`no local header at ${at}`);
  const nameLength = v.getUint16(at + 26, true);
  const extraLength = v.getUint16(at + 28, true);
  const extra = bytes.subarray(at + 30 + nameLength, at + 30 + nameLength + extraLength);
  const local = {
    versionNeeded: v.getUint16(at + 4, true),
    flags: v.getUint16(at + 6, true),
    method: v.getUint16(at + 8, true),
    time: v.getUint16(at + 10, true),
    date: v.getUint16(at + 12, true),
    crc: v.getUint32(at + 14, true),
    compressedSize: v.getUint32(at + 18, true),
    size: v.getUint32(at + 22, true),
    name: Buffer.from(bytes.subarray(at + 30, at + 30 + nameLength)).toString('latin1'),
    extra: extraRecords(extra),
    wide: [],
    zip64Fields: zip64Count(extra),
  };
  // A local header's 64-bit field holds both sizes, the size first.
  const values = zip64Values(extra);
  if (local.size === 0xffffffff && local.compressedSize === 0xffffffff && values.length === 2) {
    [local.size, local.compressedSize] = values;
    local.wide = ['size', 'compressedSize'];
  }
  return {local, length: 30 + nameLength + extraLength};
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The central fields that stay as they were on a rewritten entry.
const kKeptCentral = ['versionMade', 'versionNeeded', 'method', 'time', 'date', 'disk', 'internal', 'external',
                      'name', 'extra', 'comment'];
// And the local header's.
const kKeptLocal = ['versionNeeded', 'method', 'time', 'date', 'name', 'extra'];
const kDescriptorFlag = 1 << 3;

// What the fixed archive `fixed` (bytes) does not keep of `given`, entries
// named in `patched` (name -> their new contents) aside: a list of faults,
// each in words, [] when all holds. A patched entry keeps every field but its
// CRC and sizes, loses its data descriptor and the flag that says one
// follows, and holds its new contents as unzip reads them.
export function fixedArchiveFaults(given, fixed, patched) {
  const g = readRecords(given);
  const f = readRecords(fixed);
  const faults = [];
  if (f.comment !== g.comment) faults.push(`the archive's comment is ${JSON.stringify(f.comment)}, not ${JSON.stringify(g.comment)}`);
  if (f.trailing !== 0) faults.push(`${f.trailing} bytes after the end record`);
  if (!Buffer.from(f.leading).equals(Buffer.from(g.leading))) {
    faults.push(`the ${g.leading.length} bytes before the archive not kept as given (${f.leading.length} bytes before it)`);
  }
  // Offsets count from the file's start, the bytes before the archive too.
  if (f.shift > 0) faults.push(`its offsets leave out ${f.shift} bytes before the archive`);
  if (f.shift < 0) faults.push(`its offsets count ${-f.shift} bytes before the archive that are not there`);
  if (f.locatorShift !== 0) faults.push(`its 64-bit locator leaves out ${f.locatorShift} bytes before the archive`);
  if (f.entries.length !== g.entries.length) {
    faults.push(`${f.entries.length} entries, not ${g.entries.length}`);
    return faults;
  }
  g.entries.forEach((ge, i) => {
    const fe = f.entries[i];
    const name = ge.central.name;
    if (fe.central.name !== name) {
      faults.push(`entry ${i + 1} is ${fe.central.name}, not ${name}`);
      return;
    }
    for (const field of kKeptCentral) {
      if (!same(fe.central[field], ge.central[field])) {
        faults.push(`${name}: the central ${field} is ${JSON.stringify(fe.central[field])}, not ${JSON.stringify(ge.central[field])}`);
      }
    }
    if (!patched.has(name)) {
      if (fe.central.flags !== ge.central.flags) faults.push(`${name}: the central flags changed`);
      for (const field of ['crc', 'compressedSize', 'size']) {
        if (fe.central[field] !== ge.central[field]) faults.push(`${name}: the central ${field} changed`);
      }
      if (!Buffer.from(fe.record).equals(Buffer.from(ge.record))) faults.push(`${name}: its record is not the one given, byte for byte`);
      return;
    }
    for (const field of kKeptLocal) {
      if (!same(fe.local[field], ge.local[field])) {
        faults.push(`${name}: the local ${field} is ${JSON.stringify(fe.local[field])}, not ${JSON.stringify(ge.local[field])}`);
      }
    }
    const wantFlags = ge.central.flags & ~kDescriptorFlag;
    if (fe.central.flags !== wantFlags) faults.push(`${name}: the central flags are ${fe.central.flags}, not ${wantFlags}`);
    const wantLocalFlags = ge.local.flags & ~kDescriptorFlag;
    if (fe.local.flags !== wantLocalFlags) faults.push(`${name}: the local flags are ${fe.local.flags}, not ${wantLocalFlags}`);
    for (const field of ['crc', 'compressedSize', 'size']) {
      if (fe.local[field] !== fe.central[field]) {
        faults.push(`${name}: the local header's ${field} is ${fe.local[field]}, the directory's ${fe.central[field]}`);
      }
    }
    if (fe.after !== 0) faults.push(`${name}: ${fe.after} bytes after its data (a descriptor its flags do not announce)`);
  });
  // The patched contents, and the whole archive, as unzip reads them.
  const dir = mkdtempSync(path.join(tmpdir(), 'fixed-zip-'));
  try {
    const file = path.join(dir, 'fixed.zip');
    writeFileSync(file, fixed);
    try {
      execFileSync('unzip', ['-tq', file], {stdio: 'pipe'});
    } catch (e) {
      faults.push('unzip -t finds the fixed archive damaged: ' + e.stdout);
    }
    // 7-Zip, stricter than unzip about offsets, where it takes the given one.
    const givenFile = path.join(dir, 'given.zip');
    writeFileSync(givenFile, given);
    const sevenZip = (zip) => {
      try {
        execFileSync('7z', ['t', zip], {stdio: 'pipe'});
        return '';
      } catch (e) {
        if (e.code === 'ENOENT') throw new Error('7z is not installed (the test command installs p7zip-full)');
        return String(e.stdout) + String(e.stderr);
      }
    };
    if (sevenZip(givenFile) === '') {
      const said = sevenZip(file);
      if (said !== '') faults.push('7z t finds the fixed archive damaged: ' + said.split('\n').filter((l) => /error|warn/i.test(l)).join(' '));
    }
    for (const [name, contents] of patched) {
      let read;
      try {
        read = execFileSync('unzip', ['-p', file, name], {stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 30});
      } catch (e) {
        faults.push(`${name}: unzip cannot read it`);
        continue;
      }
      if (!read.equals(Buffer.from(contents))) faults.push(`${name}: not the patched bytes`);
    }
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
  return faults;
}
