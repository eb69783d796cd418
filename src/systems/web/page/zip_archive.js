// The magazine's .zip, as readers of an archive site hold it: its entries
// read from the central directory, the folder inside that holds the
// magazine's files found as DOS would find them, those files inflated (by
// fflate, which the build bundles with this module) and checked against
// their CRC, and, after a run that ended with "All Done !", the fixed
// archive: every entry in the same order with the same names, dates and
// bytes, its records copied as they are stored (never inflated: a video
// beside the magazine costs nothing), the two patched files put in their
// place, compressed as they were. The archive is a Blob (a File the reader
// chose): only its directory and the magazine's entries are ever read into
// memory, and the fixed one is made of slices of it.
import {deflateSync, inflateSync} from 'fflate';

import {dosUpper, kMagazineNames, kPatchName, magazineCopiesOf, magazineFolderOf} from './magazine_names.js';
import {MemoryDirectory} from './memory_directory.js';

export class ZipDamaged extends Error {}

const kZip = {
  local: 0x04034b50,
  central: 0x02014b50,
  end: 0x06054b50,
  end64: 0x06064b50,
  locator64: 0x07064b50,
  localSize: 30,
  centralSize: 46,
  endSize: 22,
  end64Size: 56,
  locator64Size: 20,
  commentMax: 0xffff,
  zip64Field: 0x0001,
  max16: 0xffff,
  max32: 0xffffffff,
  flagEncrypted: 1 << 0,
  flagDescriptor: 1 << 3,
  flagUtf8: 1 << 11,
  stored: 0,
  deflated: 8,
  // "Made by" Unix: the external attributes' high half is the file's mode.
  hostUnix: 3,
  modeType: 0o170000,
  modeLink: 0o120000,
};

// An entry stored as a symbolic link (zip -y, bsdtar): its data is where the
// link points, which unzip makes a link of again, and whoever made the
// archive chose where that is.
export function isLink(entry) {
  return (entry.versionMade >> 8) === kZip.hostUnix && ((entry.external >>> 16) & kZip.modeType) === kZip.modeLink;
}

// CRC-32 as zip keeps it (the polynomial 0xEDB88320, reflected).
const kCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

async function bytesOf(blob, from, to) {
  return new Uint8Array(await blob.slice(from, to).arrayBuffer());
}

// Little-endian fields of a byte array.
class Fields {
  constructor(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  u16(at) {
    if (at + 2 > this.bytes.length) throw new ZipDamaged('a record runs past its end');
    return this.view.getUint16(at, true);
  }
  u32(at) {
    if (at + 4 > this.bytes.length) throw new ZipDamaged('a record runs past its end');
    return this.view.getUint32(at, true);
  }
  u64(at) {
    const value = this.u32(at) + this.u32(at + 4) * 2 ** 32;
    if (!Number.isSafeInteger(value)) throw new ZipDamaged('a size beyond what the page can hold');
    return value;
  }
}

// Writes little-endian fields into a new byte array.
class Writer {
  constructor(size) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }
  u16(v) {
    this.view.setUint16(this.at, v, true);
    this.at += 2;
  }
  u32(v) {
    this.view.setUint32(this.at, v >>> 0, true);
    this.at += 4;
  }
  u64(v) {
    this.u32(v % 2 ** 32);
    this.u32(Math.floor(v / 2 ** 32));
  }
  put(bytes) {
    this.bytes.set(bytes, this.at);
    this.at += bytes.length;
  }
}

// An extra field's records, {id, data}, in order.
function extraRecords(bytes) {
  const fields = new Fields(bytes);
  const records = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    const id = fields.u16(at);
    const size = fields.u16(at + 2);
    if (at + 4 + size > bytes.length) break;  // a torn record, which no reader could read: dropped
    records.push({id, data: bytes.subarray(at + 4, at + 4 + size)});
    at += 4 + size;
  }
  return records;
}

function extraBytes(records) {
  const out = new Writer(records.reduce((n, r) => n + 4 + r.data.length, 0));
  for (const r of records) {
    out.u16(r.id);
    out.u16(r.data.length);
    out.put(r.data);
  }
  return out.bytes;
}

// A name as the archive holds it: UTF-8 when flagged so, otherwise code page
// 437, of which only its ASCII matters for finding the magazine.
function entryName(bytes, flags) {
  if (flags & kZip.flagUtf8) return new TextDecoder('utf-8').decode(bytes);
  return String.fromCharCode(...bytes);
}

export class ZipArchive {
  // `blob`: the archive; `name`: what the reader calls it.
  constructor(blob, name) {
    this.blob = blob;
    this.name = name;
    this.entries = [];  // in the central directory's order
    this.comment = new Uint8Array(0);
    this.leading = 0;  // the bytes before its first record
  }

  // Reads the archive's directory; throws ZipDamaged, saying why, for
  // anything that is not a whole zip archive.
  static async read(blob, name) {
    const archive = new ZipArchive(blob, name);
    await archive.readDirectory();
    return archive;
  }

  async readDirectory() {
    const size = this.blob.size;
    if (size < kZip.endSize) throw new ZipDamaged('it is too short to be a .zip');
    const tailStart = Math.max(0, size - kZip.endSize - kZip.commentMax - kZip.locator64Size);
    const tail = await bytesOf(this.blob, tailStart, size);
    const t = new Fields(tail);
    let end = -1;
    for (let at = tail.length - kZip.endSize; at >= 0; --at) {
      if (t.u32(at) === kZip.end && at + kZip.endSize + t.u16(at + 20) === tail.length) {
        end = at;
        break;
      }
    }
    if (end < 0) throw new ZipDamaged('it has no end record: it is not a .zip, or it is cut short');
    if (t.u16(end + 4) !== 0 || t.u16(end + 6) !== 0) throw new ZipDamaged('it is one part of an archive split in several');
    let count = t.u16(end + 10);
    let directorySize = t.u32(end + 12);
    let directoryStart = t.u32(end + 16);
    this.comment = tail.slice(end + kZip.endSize);
    // The directory ends where the end record starts, or its 64-bit one.
    let directoryEnd = tailStart + end;
    const locator = end - kZip.locator64Size;
    let locatorShort = 0;  // how far the 64-bit end record is past where its locator says
    if (locator >= 0 && t.u32(locator) === kZip.locator64) {
      let at = new Fields(tail).u64(locator + 8);
      let record = new Fields(await bytesOf(this.blob, at, at + kZip.end64Size));
      // Bytes put before the archive move its 64-bit end record from where
      // the locator says to just before the locator, where it is written.
      const before = tailStart + locator - kZip.end64Size;
      if (record.u32(0) !== kZip.end64 && at < before) {
        locatorShort = before - at;
        at = before;
        record = new Fields(await bytesOf(this.blob, at, at + kZip.end64Size));
      }
      if (record.u32(0) !== kZip.end64) throw new ZipDamaged('its 64-bit end record is not where it says');
      count = record.u64(32);
      directorySize = record.u64(40);
      directoryStart = record.u64(48);
      directoryEnd = at;
    }
    if (directoryStart + directorySize > directoryEnd) throw new ZipDamaged('its directory lies past its end: it is cut short');
    // A program put before the archive (a self-extractor: `cat stub.exe
    // magazine.zip`) whose offsets still count from the archive's own start:
    // the directory really ends at the end record, and every offset is short
    // by the same bytes. Taken as unzip takes it: only where the directory is
    // not where it says and is where its size puts it.
    const shift = await this.offsetsShortBy(count, directoryStart, directoryEnd - directorySize);
    // Bytes before the archive move all of it alike.
    if (locatorShort !== 0 && locatorShort !== shift) throw new ZipDamaged('its 64-bit end record is not where it says');
    directoryStart += shift;
    const directory = new Fields(await bytesOf(this.blob, directoryStart, directoryStart + directorySize));
    let at = 0;
    for (let i = 0; i < count; ++i) {
      if (directory.u32(at) !== kZip.central) throw new ZipDamaged('its directory is damaged');
      const entry = {
        versionMade: directory.u16(at + 4),
        versionNeeded: directory.u16(at + 6),
        flags: directory.u16(at + 8),
        method: directory.u16(at + 10),
        time: directory.u16(at + 12),
        date: directory.u16(at + 14),
        crc: directory.u32(at + 16),
        compressedSize: directory.u32(at + 20),
        size: directory.u32(at + 24),
        internal: directory.u16(at + 36),
        external: directory.u32(at + 38),
        offset: directory.u32(at + 42),
      };
      const nameLength = directory.u16(at + 28);
      const extraLength = directory.u16(at + 30);
      const commentLength = directory.u16(at + 32);
      const fields = at + kZip.centralSize;
      if (fields + nameLength + extraLength + commentLength > directory.bytes.length) {
        throw new ZipDamaged('its directory is damaged');
      }
      entry.nameBytes = directory.bytes.slice(fields, fields + nameLength);
      const extra = directory.bytes.slice(fields + nameLength, fields + nameLength + extraLength);
      entry.comment = directory.bytes.slice(fields + nameLength + extraLength, fields + nameLength + extraLength + commentLength);
      // The 64-bit values, for the fields that say 0xFFFFFFFF, in this order.
      entry.extra = [];
      for (const record of extraRecords(extra)) {
        if (record.id !== kZip.zip64Field) {
          entry.extra.push(record);
          continue;
        }
        const wide = new Fields(record.data);
        let w = 0;
        const next = () => {
          w += 8;
          return wide.u64(w - 8);
        };
        if (entry.size === kZip.max32) entry.size = next();
        if (entry.compressedSize === kZip.max32) entry.compressedSize = next();
        if (entry.offset === kZip.max32) entry.offset = next();
      }
      entry.offset += shift;
      entry.name = entryName(entry.nameBytes, entry.flags);
      this.entries.push(entry);
      at = fields + nameLength + extraLength + commentLength;
    }
    // Each entry's record runs from its local header to the next one (or to
    // the directory): whatever lies between, a data descriptor included, is
    // the entry's, and is copied with it.
    const starts = [...new Set(this.entries.map((e) => e.offset)), directoryStart].sort((a, b) => a - b);
    // What lies before the first record (a self-extractor's program) is kept
    // as it is in the fixed archive.
    this.leading = starts[0];
    for (const entry of this.entries) {
      if (entry.offset + kZip.localSize > directoryStart) throw new ZipDamaged('an entry lies past its directory');
      entry.end = starts[starts.indexOf(entry.offset) + 1];
    }
  }

  // How many bytes before the archive its offsets leave out: 0, or the
  // distance from where the directory is said to start to `real`, where it
  // does.
  async offsetsShortBy(count, said, real) {
    if (count === 0 || real <= said) return 0;
    const isCentral = async (at) => {
      const head = await bytesOf(this.blob, at, at + 4);
      return head.length === 4 && new Fields(head).u32(0) === kZip.central;
    };
    if (await isCentral(said) || !await isCentral(real)) return 0;
    return real - said;
  }

  // The folder that holds the magazine (magazineFolderOf: of several
  // copies the one nearest the top, then the first by name, never by the
  // archive's order). {folder: its path with "/" at the end or "", files:
  // the entries directly in it, folders: the names of folders directly in
  // it, otherCopies: the other folders that hold the three, as folder is
  // written}.
  magazineFolder() {
    const split = (entry) => {
      const parts = entry.name.replace(/\\/g, '/').split('/');
      const isFolder = parts[parts.length - 1] === '';
      if (isFolder) parts.pop();
      return {folder: parts.slice(0, -1).join('/'), base: parts[parts.length - 1], isFolder};
    };
    const paths = this.entries.map(split).filter((p) => !p.isFolder)
        .map((p) => (p.folder === '' ? p.base : p.folder + '/' + p.base));
    const folder = magazineFolderOf(paths);
    // The other copies, left as they are stored.
    const otherCopies = magazineCopiesOf(paths).filter((f) => f !== folder).map((f) => (f === '' ? '' : f + '/'));
    const files = [];
    const folders = new Set();
    for (const entry of this.entries) {
      const p = split(entry);
      if (p.folder === folder && !p.isFolder) files.push({entry, name: p.base});
      if (p.folder === folder && p.isFolder) folders.add(p.base);
      // A folder known only from the paths of its files.
      if (p.folder.startsWith(folder === '' ? '' : folder + '/') && p.folder !== folder) {
        folders.add(p.folder.slice(folder === '' ? 0 : folder.length + 1).split('/')[0]);
      }
    }
    return {folder: folder === '' ? '' : folder + '/', files, folders: [...folders], otherCopies};
  }

  async localFields(entry) {
    const header = new Fields(await bytesOf(this.blob, entry.offset, entry.offset + kZip.localSize));
    if (header.u32(0) !== kZip.local) throw new ZipDamaged('the entry ' + entry.name + ' is damaged');
    const nameLength = header.u16(26);
    const extraLength = header.u16(28);
    const data = entry.offset + kZip.localSize + nameLength + extraLength;
    const extra = await bytesOf(this.blob, entry.offset + kZip.localSize + nameLength, data);
    return {header: header.bytes, extra, data};
  }

  // The entry's bytes, inflated and checked; throws ZipDamaged.
  async contents(entry) {
    if (entry.flags & kZip.flagEncrypted) throw new ZipDamaged(entry.name + ' in it is encrypted');
    if (entry.method !== kZip.stored && entry.method !== kZip.deflated) {
      throw new ZipDamaged(entry.name + ' in it is compressed in a way the page cannot read (method ' + entry.method + ')');
    }
    const {data} = await this.localFields(entry);
    if (data + entry.compressedSize > entry.end) throw new ZipDamaged(entry.name + ' in it is cut short');
    const raw = await bytesOf(this.blob, data, data + entry.compressedSize);
    let bytes = raw;
    if (entry.method === kZip.deflated) {
      try {
        bytes = inflateSync(raw, {out: new Uint8Array(entry.size)});
      } catch (e) {
        throw new ZipDamaged(entry.name + ' in it is damaged (' + e.message + ')');
      }
    }
    if (bytes.length !== entry.size || crc32(bytes) !== entry.crc) {
      throw new ZipDamaged(entry.name + ' in it is damaged: its bytes do not match its checksum');
    }
    return bytes;
  }

  // The archive with the entries of `replaced` (entry -> bytes) holding
  // those bytes, as a Blob; every other record copied as it is.
  async withReplaced(replaced) {
    const parts = [];
    const directory = [];
    let at = 0;
    const add = (part) => {
      parts.push(part);
      at += part.size === undefined ? part.length : part.size;
    };
    // The offsets written count these bytes, as `zip -A` makes them: the
    // format's own (offsets from the file's start), which every reader
    // takes without a warning, where some refuse offsets that leave them out.
    if (this.leading > 0) add(this.blob.slice(0, this.leading));
    for (const entry of this.entries) {
      const offset = at;
      const bytes = replaced.get(entry);
      let written = entry;
      if (bytes === undefined) {
        add(this.blob.slice(entry.offset, entry.end));
      } else {
        const {header, extra} = await this.localFields(entry);
        const data = entry.method === kZip.deflated ? deflateSync(bytes, {level: 9}) : bytes;
        written = {...entry, crc: crc32(bytes), size: bytes.length, compressedSize: data.length,
                   flags: entry.flags & ~kZip.flagDescriptor};
        add(ZipArchive.localHeader(written, new Fields(header), extra));
        add(data);
      }
      directory.push(ZipArchive.centralRecord(written, offset));
    }
    const directoryStart = at;
    for (const record of directory) add(record);
    add(ZipArchive.endRecords(this.entries.length, at - directoryStart, directoryStart, this.comment));
    return new Blob(parts, {type: 'application/zip'});
  }

  // A local header for a rewritten entry: the old one's fields but the CRC
  // and sizes, which it now holds itself (no data descriptor follows).
  static localHeader(entry, old, oldExtra) {
    const wide = entry.size >= kZip.max32 || entry.compressedSize >= kZip.max32;
    const records = extraRecords(oldExtra).filter((r) => r.id !== kZip.zip64Field);
    if (wide) {
      const w = new Writer(16);
      w.u64(entry.size);
      w.u64(entry.compressedSize);
      records.unshift({id: kZip.zip64Field, data: w.bytes});
    }
    const extra = extraBytes(records);
    const out = new Writer(kZip.localSize + entry.nameBytes.length + extra.length);
    out.u32(kZip.local);
    out.u16(old.u16(4));
    out.u16(entry.flags);
    out.u16(entry.method);
    out.u16(old.u16(10));
    out.u16(old.u16(12));
    out.u32(entry.crc);
    out.u32(wide ? kZip.max32 : entry.compressedSize);
    out.u32(wide ? kZip.max32 : entry.size);
    out.u16(entry.nameBytes.length);
    out.u16(extra.length);
    out.put(entry.nameBytes);
    out.put(extra);
    return out.bytes;
  }

  static centralRecord(entry, offset) {
    const w = new Writer(24);
    const wideSize = entry.size >= kZip.max32;
    const wideCompressed = entry.compressedSize >= kZip.max32;
    const wideOffset = offset >= kZip.max32;
    if (wideSize) w.u64(entry.size);
    if (wideCompressed) w.u64(entry.compressedSize);
    if (wideOffset) w.u64(offset);
    const records = w.at > 0 ? [{id: kZip.zip64Field, data: w.bytes.slice(0, w.at)}, ...entry.extra] : entry.extra;
    const extra = extraBytes(records);
    const out = new Writer(kZip.centralSize + entry.nameBytes.length + extra.length + entry.comment.length);
    out.u32(kZip.central);
    out.u16(entry.versionMade);
    out.u16(entry.versionNeeded);
    out.u16(entry.flags);
    out.u16(entry.method);
    out.u16(entry.time);
    out.u16(entry.date);
    out.u32(entry.crc);
    out.u32(wideCompressed ? kZip.max32 : entry.compressedSize);
    out.u32(wideSize ? kZip.max32 : entry.size);
    out.u16(entry.nameBytes.length);
    out.u16(extra.length);
    out.u16(entry.comment.length);
    out.u16(0);  // the disk it starts on: the one there is
    out.u16(entry.internal);
    out.u32(entry.external);
    out.u32(wideOffset ? kZip.max32 : offset);
    out.put(entry.nameBytes);
    out.put(extra);
    out.put(entry.comment);
    return out.bytes;
  }

  // The end record, after a 64-bit one and its locator when the archive
  // needs them.
  static endRecords(count, size, start, comment) {
    const wide = count >= kZip.max16 || size >= kZip.max32 || start >= kZip.max32;
    const out = new Writer((wide ? kZip.end64Size + kZip.locator64Size : 0) + kZip.endSize + comment.length);
    if (wide) {
      out.u32(kZip.end64);
      out.u64(kZip.end64Size - 12);
      out.u16(45);  // made by, and needed: version 4.5, the 64-bit records'
      out.u16(45);
      out.u32(0);
      out.u32(0);
      out.u64(count);
      out.u64(count);
      out.u64(size);
      out.u64(start);
      out.u32(kZip.locator64);
      out.u32(0);
      out.u64(start + size);
      out.u32(1);
    }
    out.u32(kZip.end);
    out.u16(0);
    out.u16(0);
    out.u16(Math.min(count, kZip.max16));
    out.u16(Math.min(count, kZip.max16));
    out.u32(Math.min(size, kZip.max32));
    out.u32(Math.min(start, kZip.max32));
    out.u16(comment.length);
    out.put(comment);
    return out.bytes;
  }
}

// The files of the magazine's folder in the archive, inflated, in a
// directory the run works on; FIXING.DAT chosen beside the archive comes in
// where the folder has none. A name stored as a link is no file there, as a
// folder is none: the fixer never writes through a link, which could lead out
// of the magazine's folder on the reader's disk. Resolves to {directory,
// folder, entries: name -> entry, links: the names stored as links,
// otherCopies: the other folders that hold the magazine}; throws
// ZipDamaged.
export async function magazineInArchive(archive, patchFile) {
  const {folder, files, folders, otherCopies} = archive.magazineFolder();
  const directory = new MemoryDirectory(archive.name);
  const entries = new Map();
  const links = [];
  for (const {entry, name} of files) {
    if (!kMagazineNames.includes(dosUpper(name))) continue;
    if (isLink(entry)) {
      directory.addLink(name);
      links.push(name);
      continue;
    }
    directory.add(name, await archive.contents(entry));
    entries.set(name, entry);
  }
  for (const name of folders) directory.addFolder(name);
  if (patchFile && ![...directory.entries.keys()].some((name) => dosUpper(name) === kPatchName)) {
    directory.add(patchFile.name, new Uint8Array(await patchFile.arrayBuffer()));
  }
  return {directory, folder, entries, links, otherCopies};
}

// The name the fixed archive is offered under: " (fixed)" before the given
// name's own ".zip", in the case it is written in ("MAG8.ZIP" gives
// "MAG8 (fixed).ZIP", as a DOS reader would name it), or its ".exe" (a
// self-extractor stays one: its program is kept); a name without either
// (a .zip known by its first bytes) keeps all of itself and gains ".zip".
export function fixedArchiveName(name) {
  const named = /^(.*)(\.zip|\.exe)$/i.exec(name);
  return named ? named[1] + ' (fixed)' + named[2] : name + ' (fixed).zip';
}
