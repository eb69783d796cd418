// The page's archive code (src/systems/web/page/zip_archive.js) in node, on
// archives zip(1) makes: the directory read, the magazine's folder found as
// DOS finds names, its files inflated and checked, a damaged archive said in
// words, and the fixed archive read back record by record against the one
// given (zip_records.mjs, a reader of its own).
import assert from 'node:assert/strict';
import {randomBytes} from 'node:crypto';
import {describe, test} from 'node:test';

import {magazineCopiesOf, magazineFolderOf} from '../../../../src/systems/web/page/magazine_names.js';
import {ZipArchive, ZipDamaged, crc32, fixedArchiveName, magazineInArchive} from '../../../../src/systems/web/page/zip_archive.js';

import {centralRecordAt, fixedArchiveFaults, localHeaderAt, readRecords} from './zip_records.mjs';
import {bytesOfBlob, compressible, dosStub, emptyArchive, kMagazine, magazineEntries, makeZip, selfExtracting, widen,
        withComment} from './zip_fixtures.mjs';

const read = (bytes, name = 'Magazine.zip') => ZipArchive.read(new Blob([bytes]), name);

// Where the directory's last record starts.
function lastRecordStart(bytes, records) {
  let at = records.directoryStart;
  for (let i = 0; i + 1 < records.entries.length; ++i) at += centralRecordAt(bytes, at).length;
  return at;
}
const entryNamed = (archive, name) => archive.entries.find((e) => e.name === name);

// The two targets given new bytes (their old ones turned about), as a run
// that ended with "All Done !" leaves them; the fixed archive's bytes and
// the new contents by name.
async function fixTargets(archive, names) {
  const replaced = new Map();
  const contents = new Map();
  for (const name of names) {
    const entry = entryNamed(archive, name);
    const bytes = (await archive.contents(entry)).slice().reverse();
    replaced.set(entry, bytes);
    contents.set(name, bytes);
  }
  return {fixed: await bytesOfBlob(await archive.withReplaced(replaced)), contents};
}

// Archives in the shapes readers meet, each fixed and read back.
const kShapes = [
  {name: 'at the root, deflated', folder: '', make: {}},
  {name: 'in a folder, stored', folder: 'QUORVA8/', make: {zipArgs: ['-0']}},
  {name: 'in lower case, the .dat stored', folder: 'issue8/', lowerCase: true, make: {zipArgs: ['-n', '.dat']}},
  {name: 'with a comment', folder: 'MAG/', make: {comment: 'Issue 8 of the magazine, as the archive site holds it'}},
  {name: 'written to a pipe: every entry with a data descriptor', folder: '', make: {pipe: true, comment: 'piped'}},
  {name: 'with 64-bit records (zip -fz)', folder: 'MAG/', make: {zipArgs: ['-fz']}},
  {name: 'with a comment on each entry', folder: 'MAG/',
   make: {entryComments: ['the text', 'the folder', 'the contents', 'the fixer', 'its patch', 'notes', 'of the editors']}},
];

describe('the fixed archive, read back record by record', () => {
  for (const shape of kShapes) {
    test(shape.name, async () => {
      const given = makeZip(magazineEntries(shape.folder, {lowerCase: shape.lowerCase}), shape.make);
      const archive = await read(given);
      const targets = ['DIR8.DAT', 'QUORVA8.EXE'].map((n) => shape.folder + (shape.lowerCase ? n.toLowerCase() : n));
      const {fixed, contents} = await fixTargets(archive, targets);
      assert.deepEqual(fixedArchiveFaults(given, fixed, contents), []);
    });
  }

  // The fixture's own claims, without which the shapes above would show
  // nothing: a descriptor that must go, a "made by" apart from "needed",
  // extra fields in both headers, a time apart from the date.
  test('the shapes hold what the faults would lose', () => {
    const piped = readRecords(makeZip(magazineEntries(), {pipe: true, comment: 'piped'}));
    assert.equal(piped.comment, 'piped');
    assert.ok(piped.entries.filter((e) => !e.central.name.endsWith('/')).every((e) => (e.central.flags & 8) && e.after > 0),
              'zip to a pipe wrote no descriptors');
    const plain = readRecords(makeZip(magazineEntries()));
    for (const {central, local} of plain.entries) {
      assert.notEqual(central.versionMade, central.versionNeeded, central.name);
      assert.ok(central.extra.length > 0 && local.extra.length > 0, central.name + ': no extra fields');
      assert.notEqual(local.time, local.date, central.name);
    }
  });

  // The check itself: a fixed archive that re-encodes an entry it did not
  // patch is caught, though unzip reads every byte of it the same.
  test('an entry re-encoded that was not patched is caught', async () => {
    const given = makeZip(magazineEntries());
    const archive = await read(given);
    const patch = entryNamed(archive, 'FIXING.DAT');
    const fixed = await bytesOfBlob(await archive.withReplaced(new Map([[patch, await archive.contents(patch)]])));
    assert.deepEqual(fixedArchiveFaults(given, fixed, new Map()),
                     ['FIXING.DAT: the central compressedSize changed', 'FIXING.DAT: its record is not the one given, byte for byte']);
  });

  // zip(1) lists its directory in the order of the file; another archiver
  // need not: each record still runs to the next one in the file.
  test('a directory in another order than the records', async () => {
    const plain = makeZip(magazineEntries());
    const records = readRecords(plain);
    let at = records.directoryStart;
    const central = records.entries.map(() => {
      const {length} = centralRecordAt(plain, at);
      const record = plain.slice(at, at + length);
      at += length;
      return record;
    });
    const given = plain.slice();
    given.set(Buffer.concat(central.reverse()), records.directoryStart);
    const archive = await read(given);
    assert.deepEqual(archive.entries.map((e) => e.name), records.entries.map((e) => e.central.name).reverse());
    const {fixed, contents} = await fixTargets(archive, ['DIR8.DAT', 'QUORVA8.EXE']);
    assert.deepEqual(fixedArchiveFaults(given, fixed, contents), []);
  });

  test('a directory in 64-bit records, as an archive past 4 GiB has it', async () => {
    const given = widen(makeZip(magazineEntries()));
    const archive = await read(given);
    const {fixed, contents} = await fixTargets(archive, ['DIR8.DAT', 'QUORVA8.EXE']);
    assert.deepEqual(fixedArchiveFaults(given, fixed, contents), []);
  });

  // A video beside the magazine costs nothing: the page reads the end of
  // the archive, its directory and the magazine's entries, and the fixed
  // archive holds the rest as slices of the reader's file.
  test('no byte of another entry is read', async () => {
    const video = new Uint8Array(randomBytes(1 << 20));
    const given = makeZip([['VIDEO.BIN', video], ...magazineEntries()], {zipArgs: ['-n', '.BIN']});
    const blob = new Blob([given]);
    const read = [];
    const slice = blob.slice.bind(blob);
    blob.slice = (from, to) => {
      const part = slice(from, to);
      const bytes = part.arrayBuffer.bind(part);
      part.arrayBuffer = () => {
        read.push([from, to]);
        return bytes();
      };
      return part;
    };
    const archive = await ZipArchive.read(blob, 'Magazine.zip');
    const magazine = await magazineInArchive(archive, null);
    const replaced = new Map([[magazine.entries.get('DIR8.DAT'), new Uint8Array(100)]]);
    const fixed = await bytesOfBlob(await archive.withReplaced(replaced));
    const videoRecord = readRecords(given).entries[0].record;
    const videoStart = videoRecord.byteOffset + 100;
    const videoEnd = videoRecord.byteOffset + videoRecord.length;
    // Of it, only what lies in the end record's reach: the last bytes of
    // the archive an end record and the longest comment could fill.
    const tail = given.length - (22 + 0xffff + 20);
    for (const [from, to] of read) {
      assert.ok(to <= videoStart || from >= videoEnd || (from === tail && to === given.length),
                `bytes ${from} to ${to} read, inside VIDEO.BIN (${videoStart} to ${videoEnd})`);
    }
    assert.deepEqual(fixedArchiveFaults(given, fixed, new Map([['DIR8.DAT', new Uint8Array(100)]])), []);
  });

  test('the fixed archive is a Blob of type application/zip', async () => {
    const archive = await read(makeZip(magazineEntries()));
    assert.equal((await archive.withReplaced(new Map())).type, 'application/zip');
  });

  // A torn record (its size past the field's end) is dropped from a
  // rewritten header: no reader could read it; the records before it stay.
  test('a patched entry\'s torn extra record dropped, the others kept', async () => {
    const given = makeZip(magazineEntries());
    const info = readRecords(given).entries.find((e) => e.central.name === 'DIR8.DAT');
    const v = new DataView(given.buffer);
    const o = info.central.offset;
    const extra = o + 30 + info.local.name.length;
    const lastRecord = extra + 4 + v.getUint16(extra + 2, true);  // the second of zip's two
    // One byte more than the field holds.
    v.setUint16(lastRecord + 2, extra + info.local.extra.reduce((n, [, hex]) => n + 4 + hex.length / 2, 0) - lastRecord - 3, true);
    const archive = await read(given);
    const {fixed} = await fixTargets(archive, ['DIR8.DAT']);
    const fixedInfo = readRecords(fixed).entries.find((e) => e.central.name === 'DIR8.DAT');
    assert.deepEqual(fixedInfo.local.extra, [info.local.extra[0]]);
  });
});

// A self-extracting archive: a program before the zip, its offsets counting
// it (zip -A) or not (cat). Read as unzip reads it; fixed with the program
// kept byte for byte and every offset counting it, as the format has them.
describe('a program before the archive', () => {
  const stub = dosStub();
  const kForms = [
    {name: 'offsets counting it (zip -A)', make: (zip) => selfExtracting(zip, stub, {adjusted: true}), shift: 0},
    {name: 'offsets as cat leaves them', make: (zip) => selfExtracting(zip, stub), shift: stub.length},
    {name: 'written to a pipe, in a folder, as cat leaves them', folder: 'MAG8/', zip: {pipe: true},
     make: (zip) => selfExtracting(zip, stub), shift: stub.length},
    {name: 'stored, with a comment, offsets counting it (zip -A)', folder: 'MAG8/', zip: {zipArgs: ['-0'], comment: 'Issue 8'},
     make: (zip) => selfExtracting(zip, stub, {adjusted: true}), shift: 0},
    {name: '64-bit records (zip -fz), as cat leaves them', zip: {zipArgs: ['-fz']},
     make: (zip) => selfExtracting(zip, stub), shift: stub.length, locatorShift: stub.length},
    // zip -A refuses 64-bit records: its directory widened by hand after.
    {name: 'a 64-bit directory, offsets counting it', make: (zip) => widen(selfExtracting(zip, stub, {adjusted: true})), shift: 0},
  ];
  for (const form of kForms) {
    test(form.name, async () => {
      const folder = form.folder || '';
      const given = form.make(makeZip(magazineEntries(folder), form.zip));
      // The fixture's own claims: the program is there, its offsets as the form says.
      const records = readRecords(given);
      assert.deepEqual(Buffer.from(given.subarray(0, stub.length)), Buffer.from(stub));
      assert.equal(records.leading.length, stub.length);
      assert.equal(records.shift, form.shift);
      assert.equal(records.locatorShift, form.locatorShift || 0);
      const archive = await read(given, 'MAG8.EXE');
      assert.equal(archive.leading, stub.length, 'the page took the archive to start elsewhere than after the program');
      assert.deepEqual(await archive.contents(entryNamed(archive, folder + 'FIXING.DAT')), kMagazine['FIXING.DAT']);
      const {fixed, contents} = await fixTargets(archive, [folder + 'DIR8.DAT', folder + 'QUORVA8.EXE']);
      assert.deepEqual(fixedArchiveFaults(given, fixed, contents), []);
    });
  }

  // The check itself, on fixed archives made wrong by hand: the program
  // dropped, or kept with the offsets left as they were.
  test('a fixed archive without the program, or with offsets that leave it out, is caught', async () => {
    const zip = makeZip(magazineEntries());
    const given = selfExtracting(zip, stub, {adjusted: true});
    // The archive fixed as if there were no program: offsets from its own start.
    const {fixed: plain} = await fixTargets(await read(zip), []);
    assert.deepEqual(fixedArchiveFaults(given, plain, new Map()),
                     [`the ${stub.length} bytes before the archive not kept as given (0 bytes before it)`]);
    const unshifted = selfExtracting(plain, stub);
    const faults = fixedArchiveFaults(given, unshifted, new Map());
    assert.equal(faults[0], `its offsets leave out ${stub.length} bytes before the archive`);
    assert.match(faults[1], /^unzip -t finds the fixed archive damaged/);
  });
});

// The headers of an entry too large for 32 bits, written for entries no test
// can hold: each 32-bit field that cannot hold its value says 0xFFFFFFFF,
// the value in the 64-bit field, in the order the format gives.
describe('the 64-bit records of a fixed archive', () => {
  const kBig = 2 ** 32 + 7;
  const entryOf = async () => {
    const archive = await read(makeZip(magazineEntries()));
    return {archive, entry: entryNamed(archive, 'DIR8.DAT')};
  };
  const kCentralCases = [
    {name: 'none', size: 10, compressedSize: 9, offset: 8, wide: []},
    {name: 'the size', size: kBig, compressedSize: 9, offset: 8, wide: ['size']},
    {name: 'the compressed size', size: 10, compressedSize: kBig, offset: 8, wide: ['compressedSize']},
    {name: 'the offset', size: 10, compressedSize: 9, offset: kBig, wide: ['offset']},
    {name: 'all three', size: kBig + 1, compressedSize: kBig + 2, offset: kBig + 3, wide: ['size', 'compressedSize', 'offset']},
    {name: 'the size and offset at exactly 0xFFFFFFFF', size: 0xffffffff, compressedSize: 9, offset: 0xffffffff, wide: ['size', 'offset']},
    {name: 'the compressed size at exactly 0xFFFFFFFF', size: 10, compressedSize: 0xffffffff, offset: 8, wide: ['compressedSize']},
  ];
  for (const c of kCentralCases) {
    test('a central record, 64-bit: ' + c.name, async () => {
      const {entry} = await entryOf();
      const bytes = ZipArchive.centralRecord({...entry, size: c.size, compressedSize: c.compressedSize}, c.offset);
      const {central, length} = centralRecordAt(bytes, 0);
      assert.equal(length, bytes.length);
      assert.deepEqual([central.size, central.compressedSize, central.offset], [c.size, c.compressedSize, c.offset]);
      assert.deepEqual(central.wide, c.wide);
      assert.equal(central.zip64Fields, c.wide.length > 0 ? 1 : 0);
      // The entry's own extra records after the 64-bit one, as they were.
      assert.deepEqual(central.extra.map(([id]) => id), entry.extra.map((r) => r.id));
      assert.equal(central.comment, '');
      assert.equal(central.versionMade, entry.versionMade);
    });
  }

  // A local header's 64-bit field holds both sizes, or is not there.
  const kLocalCases = [
    {name: 'none', size: 10, compressedSize: 9, wide: false},
    {name: 'the size', size: kBig, compressedSize: 9, wide: true},
    {name: 'the compressed size', size: 10, compressedSize: kBig, wide: true},
    {name: 'the size at exactly 0xFFFFFFFF', size: 0xffffffff, compressedSize: 9, wide: true},
    {name: 'the compressed size at exactly 0xFFFFFFFF', size: 10, compressedSize: 0xffffffff, wide: true},
  ];
  for (const c of kLocalCases) {
    test('a local header, 64-bit: ' + c.name + '; the old 64-bit field never kept', async () => {
      const {archive, entry} = await entryOf();
      const {header, extra} = await archive.localFields(entry);
      // The old extra with a 64-bit field in front and an empty record at its end.
      const old = Buffer.concat([Buffer.from([1, 0, 16, 0, ...new Array(16).fill(0xee)]), extra, Buffer.from([0xfe, 0xca, 0, 0])]);
      const fields = {u16: (at) => new DataView(header.buffer, header.byteOffset).getUint16(at, true)};
      const bytes = ZipArchive.localHeader({...entry, size: c.size, compressedSize: c.compressedSize}, fields, old);
      const {local, length} = localHeaderAt(bytes, 0);
      assert.equal(length, bytes.length);
      assert.deepEqual([local.size, local.compressedSize], [c.size, c.compressedSize]);
      assert.deepEqual(local.wide, c.wide ? ['size', 'compressedSize'] : []);
      assert.equal(local.zip64Fields, c.wide ? 1 : 0);
      const oldIds = [];
      for (let at = 0; at + 4 <= extra.length; at += 4 + (extra[at + 2] | extra[at + 3] << 8)) oldIds.push(extra[at] | extra[at + 1] << 8);
      assert.ok(oldIds.length > 0, 'zip wrote no extra field');
      assert.deepEqual(local.extra.map(([id]) => id), [...oldIds, 0xcafe]);
    });
  }

  const kEnds = [
    {name: 'none', count: 3, size: 100, start: 200, wide: false},
    {name: '0xFFFF entries', count: 0xffff, size: 100, start: 200, wide: true},
    {name: 'a directory of 4 GiB', count: 3, size: 2 ** 32, start: 200, wide: true},
    {name: 'a directory past 4 GiB', count: 3, size: 100, start: kBig, wide: true},
    {name: 'a directory of exactly 0xFFFFFFFF bytes', count: 3, size: 0xffffffff, start: 200, wide: true},
    {name: 'a directory starting at exactly 0xFFFFFFFF', count: 3, size: 100, start: 0xffffffff, wide: true},
  ];
  for (const c of kEnds) {
    test('the end records, 64-bit: ' + c.name, () => {
      const comment = new TextEncoder().encode('Issue 8');
      const bytes = ZipArchive.endRecords(c.count, c.size, c.start, comment);
      const v = new DataView(bytes.buffer);
      const end = bytes.length - 22 - comment.length;
      assert.equal(end, c.wide ? 76 : 0);
      assert.equal(v.getUint32(end, true), 0x06054b50);
      assert.deepEqual([v.getUint16(end + 4, true), v.getUint16(end + 6, true)], [0, 0]);
      assert.deepEqual([v.getUint16(end + 8, true), v.getUint16(end + 10, true)], [Math.min(c.count, 0xffff), Math.min(c.count, 0xffff)]);
      assert.deepEqual([v.getUint32(end + 12, true), v.getUint32(end + 16, true)],
                       [Math.min(c.size, 0xffffffff), Math.min(c.start, 0xffffffff)]);
      assert.equal(v.getUint16(end + 20, true), comment.length);
      assert.deepEqual(bytes.subarray(end + 22), comment);
      if (!c.wide) return;
      const n = (at) => Number(v.getBigUint64(at, true));
      assert.equal(v.getUint32(0, true), 0x06064b50);
      assert.deepEqual([n(4), v.getUint16(12, true), v.getUint16(14, true), v.getUint32(16, true), v.getUint32(20, true)],
                       [44, 45, 45, 0, 0]);
      assert.deepEqual([n(24), n(32), n(40), n(48)], [c.count, c.count, c.size, c.start]);
      assert.equal(v.getUint32(56, true), 0x07064b50);
      // The locator: the disk of the 64-bit end record, where it is (just
      // after the directory), and how many disks.
      assert.deepEqual([v.getUint32(60, true), n(64), v.getUint32(72, true)], [0, c.start + c.size, 1]);
    });
  }
});

describe('the directory', () => {
  test('every entry in the directory\'s order, with what the directory says of it', async () => {
    const given = makeZip(magazineEntries('MAG/'), {comment: 'hello'});
    const archive = await read(given);
    assert.deepEqual(archive.entries.map((e) => e.name),
                     ['README.TXT', 'MAG/', 'MAG/DIR8.DAT', 'MAG/QUORVA8.EXE', 'MAG/FIXING.DAT', 'EXTRAS/', 'EXTRAS/NOTES.TXT']);
    assert.equal(new TextDecoder().decode(archive.comment), 'hello');
    const info = entryNamed(archive, 'MAG/DIR8.DAT');
    assert.equal(info.size, kMagazine['DIR8.DAT'].length);
    assert.equal(info.crc, crc32(kMagazine['DIR8.DAT']));
    assert.equal(info.method, 8);
    // Each record runs to the next one's start, the last to the directory.
    const records = readRecords(given);
    archive.entries.forEach((e, i) => assert.equal(e.end - e.offset, records.entries[i].record.length, e.name));
  });

  test('64-bit sizes and offsets read from their extra field', async () => {
    const archive = await read(makeZip(magazineEntries(), {zipArgs: ['-fz']}));
    const records = readRecords(makeZip(magazineEntries()));
    assert.deepEqual(archive.entries.map((e) => [e.name, e.size]), records.entries.map((e) => [e.central.name, e.central.size]));
    assert.deepEqual(await archive.contents(entryNamed(archive, 'DIR8.DAT')), kMagazine['DIR8.DAT']);
  });

  test('a name flagged UTF-8 read as UTF-8, another byte by byte', async () => {
    // zip in the C locale stores the name's bytes unflagged.
    const given = makeZip([['Ausgabe-\u00dcber.TXT', compressible(10, 1)], ...magazineEntries()]);
    assert.equal((await read(given)).entries[0].name, 'Ausgabe-\u00c3\u009cber.TXT');
    const v = new DataView(given.buffer);
    const at = readRecords(given).directoryStart;
    v.setUint16(at + 8, v.getUint16(at + 8, true) | (1 << 11), true);  // the UTF-8 flag on
    assert.equal((await read(given)).entries[0].name, 'Ausgabe-\u00dcber.TXT');
  });

  test('an archive without entries', async () => {
    const archive = await read(emptyArchive());
    assert.deepEqual(archive.entries, []);
    assert.deepEqual(archive.magazineFolder(), {folder: '', files: [], folders: [], otherCopies: []});
  });

  // The end record is the one whose comment runs to the archive's end: a
  // comment may hold what looks like one.
  test('a comment that holds an end record\'s signature', async () => {
    const comment = Buffer.concat([Buffer.from('PK\x05\x06 is how an end record starts'), Buffer.alloc(20), Buffer.from([0, 0])]);
    const archive = await read(withComment(makeZip(magazineEntries()), comment));
    assert.deepEqual(Buffer.from(archive.comment), comment);
    assert.equal(archive.entries.length, 6);
  });

  // The longest comment there can be, after 64-bit records, in an archive
  // larger than all the page looks at for its end: the locator is the
  // first thing it reads.
  test('a comment of 65,535 bytes after 64-bit records', async () => {
    const entries = [['VIDEO.BIN', new Uint8Array(crypto.getRandomValues(new Uint8Array(65536)))], ...magazineEntries()];
    const comment = compressible(0xffff, 8);
    const archive = await read(withComment(makeZip(entries, {zipArgs: ['-fz', '-n', '.BIN']}), comment));
    assert.deepEqual(archive.comment, comment);
    assert.deepEqual(archive.entries.map((e) => e.name).slice(0, 3), ['VIDEO.BIN', 'README.TXT', 'DIR8.DAT']);
    assert.deepEqual(await archive.contents(entryNamed(archive, 'DIR8.DAT')), kMagazine['DIR8.DAT']);
  });

  test('an entry\'s comment read with it', async () => {
    const archive = await read(makeZip(magazineEntries(), {entryComments: ['a', 'bc', 'def', 'g', 'h', 'i']}));
    assert.deepEqual(archive.entries.map((e) => new TextDecoder().decode(e.comment)), ['a', 'bc', 'def', 'g', 'h', 'i']);
    assert.deepEqual(await archive.contents(entryNamed(archive, 'QUORVA8.EXE')), kMagazine['QUORVA8.EXE']);
  });

  test('a 64-bit field that holds only some of the three, in their order', async () => {
    const plain = makeZip(magazineEntries());
    const records = readRecords(plain);
    for (const fields of [['compressedSize', 'offset'], ['offset'], ['size']]) {
      const archive = await read(widen(plain, undefined, fields));
      assert.deepEqual(archive.entries.map((e) => [e.size, e.compressedSize, e.offset]),
                       records.entries.map((e) => [e.central.size, e.central.compressedSize, e.central.offset]), fields.join(', '));
    }
  });

  test('sizes past 4 GiB in 64-bit fields, and one past what the page can hold', async () => {
    const plain = makeZip(magazineEntries());
    const big = await read(widen(plain, (i, real) => (i === 0 ? {...real, size: 2 ** 40 + 3, compressedSize: 2 ** 33} : real)));
    assert.deepEqual([big.entries[0].size, big.entries[0].compressedSize], [2 ** 40 + 3, 2 ** 33]);
    await assert.rejects(read(widen(plain, (i, real) => (i === 1 ? {...real, size: 2 ** 53} : real))),
                         (e) => e instanceof ZipDamaged && e.message === 'a size beyond what the page can hold');
  });

  // The end record's fields and the directory's, each damaged by hand.
  const kDamaged = [
    {name: 'too short', damage: () => new Uint8Array(10), says: /too short to be a \.zip/},
    {name: 'cut short', damage: (b) => b.subarray(0, b.length - 30), says: /no end record/},
    {name: 'a part of a split archive', damage: (b, end) => b.fill(1, end + 4, end + 5) && b, says: /one part of an archive split/},
    {name: 'its directory on another part', damage: (b, end) => b.fill(1, end + 6, end + 7) && b, says: /one part of an archive split/},
    // The directory said to be shorter than its records: the last one ends
    // inside a 16-bit field, then inside a 32-bit one.
    {name: 'a directory ending inside a record\'s 16-bit field',
     damage: (b, end, start, last) => (new DataView(b.buffer).setUint32(end + 12, last + 37 - start, true), b),
     says: /^a record runs past its end$/},
    {name: 'the last record\'s extra field past the directory',
     damage: (b, end, start, last) => (new DataView(b.buffer).setUint16(last + 30, 2000, true), b), says: /^its directory is damaged$/},
    {name: 'the last record\'s comment past the directory',
     damage: (b, end, start, last) => (new DataView(b.buffer).setUint16(last + 32, 2000, true), b), says: /^its directory is damaged$/},
    {name: 'a directory ending inside a record\'s 32-bit field',
     damage: (b, end, start, last) => (new DataView(b.buffer).setUint32(end + 12, last + 18 - start, true), b),
     says: /^a record runs past its end$/},
    {name: 'a directory said to lie past the end', damage: (b, end) => (new DataView(b.buffer).setUint32(end + 16, b.length, true), b),
     says: /its directory lies past its end/},
    {name: 'a directory said to run over its end record', damage: (b, end) => {
      new DataView(b.buffer).setUint32(end + 12, new DataView(b.buffer).getUint32(end + 12, true) + 10, true);
      return b;
    }, says: /its directory lies past its end/},
    {name: 'a central record without its signature', damage: (b, end, start) => b.fill(0, start, start + 1) && b,
     says: /its directory is damaged/},
    {name: 'more entries said than the directory holds', damage: (b, end) => (new DataView(b.buffer).setUint16(end + 10, 50, true), b),
     says: /its directory is damaged|runs past its end/},
    {name: 'an entry said to lie after the directory', damage: (b, end, start) => (new DataView(b.buffer).setUint32(start + 42, start + 1, true), b),
     says: /an entry lies past its directory/},
    {name: 'a name longer than the directory', damage: (b, end, start) => (new DataView(b.buffer).setUint16(start + 28, 0xfff0, true), b),
     says: /its directory is damaged/},
  ];
  for (const c of kDamaged) {
    test('damaged: ' + c.name, async () => {
      const given = makeZip(magazineEntries());
      const records = readRecords(given);
      const end = given.length - 22;
      const damaged = c.damage(given, end, records.directoryStart, lastRecordStart(given, records));
      await assert.rejects(read(damaged), (e) => e instanceof ZipDamaged && c.says.test(e.message));
    });
  }

  test('a 64-bit end record not where its locator says', async () => {
    const given = makeZip(magazineEntries(), {zipArgs: ['-fz']});
    const v = new DataView(given.buffer);
    // zip -fz writes the 64-bit end record and its locator before the end record.
    const locator = given.length - 22 - 20;
    assert.equal(v.getUint32(locator, true), 0x07064b50, 'zip -fz wrote no locator');
    v.setUint32(locator + 8, v.getUint32(locator + 8, true) - 1, true);
    await assert.rejects(read(given), (e) => e instanceof ZipDamaged && /64-bit end record is not where it says/.test(e.message));
  });
});

describe('the magazine\'s folder', () => {
  const kFolders = [
    {name: 'at the root', entries: magazineEntries(''), folder: '', files: ['README.TXT', 'DIR8.DAT', 'QUORVA8.EXE', 'FIXING.DAT'],
     folders: ['EXTRAS']},
    {name: 'in a folder', entries: magazineEntries('Issue8/'), folder: 'Issue8/', files: ['DIR8.DAT', 'QUORVA8.EXE', 'FIXING.DAT'],
     folders: []},
    {name: 'in lower case, deeper', entries: magazineEntries('a/b/', {lowerCase: true}), folder: 'a/b/',
     files: ['dir8.dat', 'quorva8.exe', 'fixing.dat'], folders: []},
    {name: 'FIXING.DAT\'s without DIR8.DAT', entries: [['X/FIXING.DAT', kMagazine['FIXING.DAT']], ['X/SUB/A.TXT', compressible(5, 1)]],
     folder: 'X/', files: ['FIXING.DAT'], folders: ['SUB']},
    {name: 'the one nearest the top of two', entries: [['A/B/DIR8.DAT', kMagazine['DIR8.DAT']], ['C/DIR8.DAT', kMagazine['DIR8.DAT']]],
     folder: 'C/', files: ['DIR8.DAT'], folders: []},
    {name: 'a folder named DIR8.DAT holds no magazine',
     entries: [['DIR8.DAT/', null], ['MAG/DIR8.DAT', kMagazine['DIR8.DAT']], ['MAG/EMPTY/', null], ['MAG/DEEP/ER/A.TXT', compressible(5, 1)]],
     folder: 'MAG/', files: ['DIR8.DAT'], folders: ['DEEP', 'EMPTY']},
    {name: 'beside a folder whose name starts with its own',
     entries: [['MAG/DIR8.DAT', kMagazine['DIR8.DAT']], ['MAGAZINE2/SUB/A.TXT', compressible(5, 1)]],
     folder: 'MAG/', files: ['DIR8.DAT'], folders: []},
    {name: 'at the root, a folder known from its files alone',
     entries: [['DIR8.DAT', kMagazine['DIR8.DAT']], ['NOTES/A.TXT', compressible(5, 1)], ['EMPTY/', null]],
     folder: '', files: ['DIR8.DAT'], folders: ['EMPTY', 'NOTES']},
  ];
  for (const c of kFolders) {
    test(c.name, async () => {
      const {folder, files, folders} = (await read(makeZip(c.entries))).magazineFolder();
      assert.equal(folder, c.folder);
      assert.deepEqual(files.map((f) => f.name), c.files);
      assert.deepEqual(folders.sort(), c.folders);
    });
  }

  test('names written with backslashes, as some DOS archivers do', async () => {
    const given = makeZip(magazineEntries('MAG/'));
    // Every "/" of the names turned "\" in place, in both headers.
    const text = Buffer.from(given);
    for (const e of readRecords(given).entries) {
      for (let at = text.indexOf(e.central.name); at >= 0; at = text.indexOf(e.central.name, at + 1)) {
        text.write(e.central.name.replace(/\//g, '\\'), at, 'latin1');
      }
    }
    const {folder, files} = (await read(new Uint8Array(text))).magazineFolder();
    assert.equal(folder, 'MAG/');
    assert.deepEqual(files.map((f) => f.name), ['DIR8.DAT', 'QUORVA8.EXE', 'FIXING.DAT']);
  });
});

// More than one copy of the magazine: the one nearest the top is fixed, of
// several as near the first by name in byte order, whatever order the
// archive stores them in; the others are named, and left as they are.
describe('which copy', () => {
  const three = (folder, {lowerCase = false} = {}) => Object.entries(kMagazine)
      .map(([name, bytes]) => [folder + (lowerCase ? name.toLowerCase() : name), bytes]);
  const kLayouts = [
    {name: 'two at one depth, ORIGINAL stored first', entries: [...three('ORIGINAL/'), ...three('COPY/')],
     folder: 'COPY/', others: ['ORIGINAL/']},
    {name: 'two at one depth, COPY stored first', entries: [...three('COPY/'), ...three('ORIGINAL/')],
     folder: 'COPY/', others: ['ORIGINAL/']},
    {name: 'three at one depth, the first by name stored last', entries: [...three('B/'), ...three('C/'), ...three('A/')],
     folder: 'A/', others: ['B/', 'C/']},
    {name: 'a deeper one stored first', entries: [...three('A/DEEP/'), ...three('Z/')], folder: 'Z/', others: ['A/DEEP/']},
    {name: 'a shallower one stored first', entries: [...three('Z/'), ...three('A/DEEP/')], folder: 'Z/', others: ['A/DEEP/']},
    {name: 'one at the top, one in a folder stored first', entries: [...three('MAG/'), ...three('')], folder: '', others: ['MAG/']},
    {name: 'names differing in case: capitals first', entries: [...three('copy/'), ...three('COPY/')],
     folder: 'COPY/', others: ['copy/']},
    {name: 'names differing in case: ORIGINAL before copy', entries: [...three('copy/'), ...three('ORIGINAL/')],
     folder: 'ORIGINAL/', others: ['copy/']},
    {name: 'the files in lower case count as the three', entries: [...three('b/', {lowerCase: true}), ...three('a/x/')],
     folder: 'b/', others: ['a/x/']},
    // A folder nearer the top without all three is no copy.
    {name: 'a shallower folder with DIR8.DAT alone', entries: [['DIR8.DAT', kMagazine['DIR8.DAT']], ...three('MAG/')],
     folder: 'MAG/', others: []},
  ];
  for (const c of kLayouts) {
    test(c.name, async () => {
      const given = makeZip(c.entries);
      const archive = await read(given);
      const {folder, otherCopies} = archive.magazineFolder();
      assert.equal(folder, c.folder, 'the copy fixed');
      assert.deepEqual(otherCopies, c.others, 'the copies left');
      // The same of the paths alone, in either order (a folder given to the
      // page, or dropped, lists its files in no order of its own).
      const paths = c.entries.map(([name]) => name);
      for (const order of [paths, [...paths].reverse()]) {
        assert.equal(magazineFolderOf(order), c.folder.replace(/\/$/, ''));
        assert.deepEqual(magazineCopiesOf(order).filter((f) => f + '/' !== c.folder && f !== c.folder),
                         c.others.map((f) => f.replace(/\/$/, '')));
      }
      // The fixed archive: that copy patched, every other entry as stored.
      const magazine = await magazineInArchive(archive, null);
      assert.equal(magazine.folder, c.folder);
      assert.deepEqual(magazine.otherCopies, c.others);
      const targets = [...magazine.entries].filter(([name]) => /^(dir8\.dat|quorva8\.exe)$/i.test(name))
          .map(([, entry]) => entry.name);
      const {fixed, contents} = await fixTargets(archive, targets);
      assert.deepEqual(fixedArchiveFaults(given, fixed, contents), []);
    });
  }
});

describe('the magazine\'s files', () => {
  test('inflated or as stored, each its own bytes', async () => {
    for (const zipArgs of [[], ['-0']]) {
      const archive = await read(makeZip(magazineEntries(), {zipArgs}));
      const {directory, entries, links, folder} = await magazineInArchive(archive, null);
      assert.equal(folder, '');
      assert.deepEqual(links, []);
      assert.deepEqual([...entries.keys()], ['DIR8.DAT', 'QUORVA8.EXE', 'FIXING.DAT']);
      for (const [name, bytes] of Object.entries(kMagazine)) assert.deepEqual(directory.entries.get(name).bytes, bytes, name);
      // Only the magazine's names and the folders: README.TXT is no file of the run.
      assert.deepEqual([...directory.entries.keys()].sort(), ['DIR8.DAT', 'EXTRAS', 'FIXING.DAT', 'QUORVA8.EXE']);
      assert.equal(directory.entries.get('EXTRAS').kind, 'directory');
    }
  });

  test('FIXING.DAT chosen beside an archive without one, and only then', async () => {
    const beside = new File([compressible(1500, 7)], 'fixing.dat');
    const without = await magazineInArchive(await read(makeZip(magazineEntries('', {patch: false}))), beside);
    assert.deepEqual(without.directory.entries.get('fixing.dat').bytes, new Uint8Array(await beside.arrayBuffer()));
    assert.equal(without.entries.has('fixing.dat'), false, 'the one beside is no entry of the archive');
    const inside = await magazineInArchive(await read(makeZip(magazineEntries())), beside);
    assert.equal(inside.directory.entries.has('fixing.dat'), false);
    assert.deepEqual(inside.directory.entries.get('FIXING.DAT').bytes, kMagazine['FIXING.DAT']);
  });

  test('a name stored as a link is no file, and is never read', async () => {
    const entries = magazineEntries().map(([name, what]) => [name, name === 'QUORVA8.EXE' ? {link: '../../etc/passwd'} : what]);
    const archive = await read(makeZip(entries, {zipArgs: ['-y']}));
    const {directory, entries: read_, links} = await magazineInArchive(archive, null);
    assert.deepEqual(links, ['QUORVA8.EXE']);
    assert.equal(directory.entries.get('QUORVA8.EXE').kind, 'link');
    assert.equal(read_.has('QUORVA8.EXE'), false);
    // A link elsewhere in the archive is no concern of the run.
    assert.equal(directory.entries.get('DIR8.DAT').kind, 'file');
  });

  // Only an entry made on Unix can be a link: another system's attributes
  // mean other things in those bits.
  test('a link\'s attributes on an entry not made on Unix: a file', async () => {
    const entries = magazineEntries().map(([name, what]) => [name, name === 'QUORVA8.EXE' ? {link: 'elsewhere'} : what]);
    const given = makeZip(entries, {zipArgs: ['-y']});
    const records = readRecords(given);
    let at = records.directoryStart;
    for (const e of records.entries) {
      if (e.central.name === 'QUORVA8.EXE') new DataView(given.buffer).setUint8(at + 5, 0);  // made by: MS-DOS
      at += centralRecordAt(given, at).length;
    }
    const {directory, links} = await magazineInArchive(await read(given), null);
    assert.deepEqual(links, []);
    assert.equal(new TextDecoder().decode(directory.entries.get('QUORVA8.EXE').bytes), 'elsewhere');
  });

  // Each entry damaged in its own way: the words the page gives for it.
  const kBadEntries = [
    {name: 'its bytes changed', zipArgs: ['-0'], damage: (b, data) => { b[data + 100] ^= 0x55; }, says: /DIR8\.DAT in it is damaged: its bytes do not match its checksum/},
    {name: 'its deflated stream broken', zipArgs: [], damage: (b, data) => b.fill(0xff, data, data + 40), says: /^DIR8\.DAT in it is damaged \(.+\)$/},
    {name: 'its size one more than stored', zipArgs: ['-0'],
     damage: (b, data, offset, start) => new DataView(b.buffer).setUint32(start + 24, kMagazine['DIR8.DAT'].length + 1, true),
     says: /DIR8\.DAT in it is damaged: its bytes do not match its checksum/},
    {name: 'its local header gone', zipArgs: [], damage: (b, data, offset) => { b[offset] = 0; }, says: /the entry DIR8\.DAT is damaged/},
    {name: 'its data longer than its record', zipArgs: [], damage: (b, data, offset, start) => new DataView(b.buffer).setUint32(start + 20, 1 << 20, true),
     says: /DIR8\.DAT in it is cut short/},
    {name: 'compressed with bzip2', zipArgs: ['-Z', 'bzip2'], damage: () => {}, says: /DIR8\.DAT in it is compressed in a way the page cannot read \(method 12\)/},
    {name: 'encrypted', zipArgs: ['-P', 'secret'], damage: () => {}, says: /DIR8\.DAT in it is encrypted/},
  ];
  for (const c of kBadEntries) {
    test('DIR8.DAT ' + c.name, async () => {
      const given = makeZip(magazineEntries(), {zipArgs: c.zipArgs});
      const records = readRecords(given);
      const info = records.entries.find((e) => e.central.name === 'DIR8.DAT');
      const offset = info.central.offset;
      const data = offset + 30 + info.local.name.length + new DataView(given.buffer).getUint16(offset + 28, true);
      let central = records.directoryStart;
      for (const e of records.entries) {
        if (e === info) break;
        central += 46 + e.central.name.length + new DataView(given.buffer).getUint16(central + 30, true) +
                   new DataView(given.buffer).getUint16(central + 32, true);
      }
      c.damage(given, data, offset, central);
      const archive = await read(given);
      await assert.rejects(magazineInArchive(archive, null), (e) => e instanceof ZipDamaged && c.says.test(e.message));
    });
  }
});

describe('crc32', () => {
  test('the check values of zip\'s CRC-32', () => {
    assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
    assert.equal(crc32(new Uint8Array(0)), 0);
    assert.equal(crc32(new Uint8Array([0xff, 0xff, 0xff, 0xff])), 0xffffffff);
  });
});

describe('the fixed archive\'s name', () => {
  // The given name's own form kept: its case, its words, " (fixed)" before
  // its .zip; a .zip known by its bytes alone gains one.
  const kNames = [
    ['Magazine.zip', 'Magazine (fixed).zip'],
    ['MAG8.ZIP', 'MAG8 (fixed).ZIP'],
    ['mag8.Zip', 'mag8 (fixed).Zip'],
    ['Issue 8 (1994).zip', 'Issue 8 (1994) (fixed).zip'],
    ['MAG8.ZIP.zip', 'MAG8.ZIP (fixed).zip'],
    ['MAG8', 'MAG8 (fixed).zip'],
    ['mag8.bin', 'mag8.bin (fixed).zip'],
    ['MAG8.ZIP.OLD', 'MAG8.ZIP.OLD (fixed).zip'],
    // A self-extractor: its program is kept, so it is one still.
    ['MAG8.EXE', 'MAG8 (fixed).EXE'],
    ['mag8.exe', 'mag8 (fixed).exe'],
    ['zip', 'zip (fixed).zip'],
  ];
  for (const [given, offered] of kNames) {
    test(`${given} is offered back as ${offered}`, () => assert.equal(fixedArchiveName(given), offered));
  }
});
