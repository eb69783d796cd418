// The page's archive code (src/systems/web/page/zip_archive.js) in node, on
// archives zip(1) makes: the directory read, the magazine's folder found as
// DOS finds names, its files inflated and checked, a damaged archive said in
// words, and the fixed archive read back record by record against the one
// given (zip_records.mjs, a reader of its own).
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {ZipArchive, ZipDamaged, crc32, fixedArchiveName, magazineInArchive} from '../../../../src/systems/web/page/zip_archive.js';

import {fixedArchiveFaults, readRecords} from './zip_records.mjs';
import {bytesOfBlob, compressible, kMagazine, magazineEntries, makeZip} from './zip_fixtures.mjs';

const read = (bytes, name = 'Magazine.zip') => ZipArchive.read(new Blob([bytes]), name);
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

  // The end record's fields and the directory's, each damaged by hand.
  const kDamaged = [
    {name: 'too short', damage: () => new Uint8Array(10), says: /too short to be a \.zip/},
    {name: 'cut short', damage: (b) => b.subarray(0, b.length - 30), says: /no end record/},
    {name: 'a part of a split archive', damage: (b, end) => b.fill(1, end + 4, end + 5) && b, says: /one part of an archive split/},
    {name: 'a directory said to lie past the end', damage: (b, end) => (new DataView(b.buffer).setUint32(end + 16, b.length, true), b),
     says: /its directory lies past its end/},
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
      const damaged = c.damage(given, end, records.directoryStart);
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

  // Each entry damaged in its own way: the words the page gives for it.
  const kBadEntries = [
    {name: 'its bytes changed', zipArgs: ['-0'], damage: (b, data) => { b[data + 100] ^= 0x55; }, says: /DIR8\.DAT in it is damaged: its bytes do not match its checksum/},
    {name: 'its deflated stream broken', zipArgs: [], damage: (b, data) => b.fill(0xff, data, data + 40), says: /DIR8\.DAT in it is damaged \(/},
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
    ['zip', 'zip (fixed).zip'],
  ];
  for (const [given, offered] of kNames) {
    test(`${given} is offered back as ${offered}`, () => assert.equal(fixedArchiveName(given), offered));
  }
});
