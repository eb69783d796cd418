'use strict';
// The files of a run, for the program's file services (files_web.cc), over
// a directory handle of the File System Access API: a folder the reader
// picked, one of the origin-private file system, or copies held in memory
// (MemoryDirectory) where the browser has no folder picker.
//
// Each call resolves to the number asked for, or -1 after a failure, whose
// error name is then in `lastError` (and the call, the file and the name in
// `failures`, for the page's words); none rejects. A file's writer is made at
// its first write, writes go to it at the file's position, and the file shows
// them only when the writer is closed: a run that ends before leaves it as
// it was.

// The magazine's two files the fix patches, and the fix's own.
const kInfoName = 'DIR8.DAT';
const kProgramName = 'QUORVA8.EXE';
const kPatchName = 'FIXING.DAT';
const kMagazineNames = [kInfoName, kProgramName, kPatchName];

// The upper case of a name as DOS compares names: ASCII letters alone.
function dosUpper(name) {
  return name.replace(/[a-z]/g, (c) => c.toUpperCase());
}

// The folder that holds the magazine, of the files' paths ("A/B/NAME"
// from a folder's top, "NAME" at it): the one nearest the top that holds
// DIR8.DAT (of two as near, the first given), else FIXING.DAT's, else the
// top (""); names as DOS finds them.
function magazineFolderOf(paths) {
  const split = (path) => {
    const parts = path.split('/');
    return {folder: parts.slice(0, -1).join('/'), name: dosUpper(parts[parts.length - 1])};
  };
  const depth = (folder) => (folder === '' ? 0 : folder.split('/').length);
  const holding = (name) => paths.map(split).filter((p) => p.name === name).map((p) => p.folder)
      .sort((a, b) => depth(a) - depth(b));
  return [...holding(kInfoName), ...holding(kPatchName), ''][0];
}

// How deep the page looks into a dropped folder for the magazine: the
// folder itself, and three levels of folders in it.
const kFolderDepth = 3;

// Every entry of a directory entry of the old File and Directory Entries
// API (a reader gives them a batch at a time, then an empty one).
function entriesOf(directory) {
  const reader = directory.createReader();
  const all = [];
  return new Promise((resolve, reject) => {
    const next = () => reader.readEntries((batch) => {
      if (batch.length === 0) {
        resolve(all);
        return;
      }
      all.push(...batch);
      next();
    }, reject);
    next();
  });
}

// The magazine's files in a folder dropped where the browser gives its
// entries (DataTransferItem.webkitGetAsEntry) but no handle to write
// through: {folder: where they are, from the dropped folder's name on;
// files: those of the three there, as Files}. Throws what the browser
// throws where the folder cannot be read.
async function magazineInFolderEntry(top) {
  const files = new Map();  // path from the top -> file entry
  let level = [{entry: top, path: ''}];
  for (let depth = 0; depth <= kFolderDepth && level.length > 0; ++depth) {
    const below = [];
    for (const {entry, path} of level) {
      for (const child of await entriesOf(entry)) {
        const at = path === '' ? child.name : path + '/' + child.name;
        if (child.isFile) files.set(at, child);
        else if (child.isDirectory) below.push({entry: child, path: at});
      }
    }
    level = below;
  }
  // Of two folders as near the top, the first by name: a reader's entries
  // come in no order of their own.
  const folder = magazineFolderOf([...files.keys()].sort());
  const chosen = [...files].filter(([path]) => {
    const slash = path.lastIndexOf('/');
    return (slash < 0 ? '' : path.slice(0, slash)) === folder &&
           kMagazineNames.includes(dosUpper(path.slice(slash + 1)));
  });
  const read = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  return {folder: folder === '' ? top.name : top.name + '/' + folder,
          files: await Promise.all(chosen.map(([, entry]) => read(entry)))};
}

class MagazineFiles {
  constructor(directory) {
    this.directory = directory;
    this.handles = new Map();  // id -> {handle, name, position, writable}
    this.nextId = 1;
    this.lastError = '';
    this.listedNames = [];
    this.committed = new Set();  // names whose writes a close put in the file
    this.failures = [];  // {call, name, error}: every call that failed, in order
  }

  failed(error, call, name) {
    this.lastError = error && typeof error.name === 'string' ? error.name : 'Error';
    this.failures.push({call, name, error: this.lastError});
    return -1;
  }

  nameOf(id) {
    const f = this.handles.get(id);
    return f === undefined ? '' : f.name;
  }

  file(id) {
    const f = this.handles.get(id);
    if (f === undefined) throw new DOMException('not open', 'InvalidStateError');
    return f;
  }

  // Never created: a name that is not there is NotFoundError, a directory
  // TypeMismatchError. The run writes, so it must be allowed to.
  async open(name) {
    try {
      const handle = await this.directory.getFileHandle(name);
      if (typeof handle.queryPermission === 'function' &&
          await handle.queryPermission({mode: 'readwrite'}) !== 'granted') {
        throw new DOMException('writing to ' + name + ' is not allowed', 'NotAllowedError');
      }
      const id = this.nextId++;
      this.handles.set(id, {handle, name: handle.name || name, position: 0, writable: null});
      return id;
    } catch (e) {
      return this.failed(e, 'open', name);
    }
  }

  seek(id, position) {
    const f = this.handles.get(id);
    if (f !== undefined) f.position = position;
  }

  async size(id) {
    try {
      return (await this.file(id).handle.getFile()).size;
    } catch (e) {
      return this.failed(e, 'size', this.nameOf(id));
    }
  }

  // Resolves to the bytes (fewer at the end of the file), or null.
  async read(id, count) {
    try {
      const f = this.file(id);
      const file = await f.handle.getFile();
      const bytes = new Uint8Array(await file.slice(f.position, f.position + count).arrayBuffer());
      f.position += bytes.length;
      return bytes;
    } catch (e) {
      this.failed(e, 'read', this.nameOf(id));
      return null;
    }
  }

  async write(id, bytes) {
    try {
      const f = this.file(id);
      if (f.writable === null) f.writable = await f.handle.createWritable({keepExistingData: true});
      // Past the end the file grows, the gap in zeros.
      await f.writable.write({type: 'write', position: f.position, data: bytes});
      f.position += bytes.length;
      return bytes.length;
    } catch (e) {
      return this.failed(e, 'write', this.nameOf(id));
    }
  }

  // The file is released whatever happens.
  async close(id) {
    const f = this.handles.get(id);
    if (f === undefined) return this.failed(new DOMException('not open', 'InvalidStateError'), 'close', '');
    this.handles.delete(id);
    if (f.writable === null) return 0;
    try {
      await f.writable.close();
      this.committed.add(f.name);
      return 0;
    } catch (e) {
      return this.failed(e, 'close', f.name);
    }
  }

  // The end of a run: writers still open are dropped, and their files stay
  // as they were.
  async abandon() {
    const left = [...this.handles.values()];
    this.handles.clear();
    for (const f of left) {
      if (f.writable !== null) await f.writable.abort().catch(() => {});
    }
  }

  // Every name in the directory, for a look-up without regard to case.
  async list() {
    try {
      const names = [];
      for await (const name of this.directory.keys()) names.push(name);
      this.listedNames = names;
      return names.length;
    } catch (e) {
      return this.failed(e, 'list', '');
    }
  }

  listed(index) {
    return this.listedNames[index];
  }
}

// Copies of the reader's files, in memory, behind the same calls as a
// folder's: where the browser cannot write into a folder, the run patches
// these and the page offers the patched ones as downloads.
class MemoryFileHandle {
  constructor(name, bytes) {
    this.kind = 'file';
    this.name = name;
    this.bytes = bytes;
    this.modified = Date.now();
  }
  async getFile() {
    return new File([this.bytes], this.name, {lastModified: this.modified});
  }
  async createWritable(options) {
    return new MemoryWritable(this, options && options.keepExistingData ? this.bytes.slice() : new Uint8Array(0));
  }
  async queryPermission() {
    return 'granted';
  }
}

class MemoryWritable {
  constructor(handle, bytes) {
    this.handle = handle;
    this.bytes = bytes;
    this.length = bytes.length;
  }
  async write(chunk) {
    const data = chunk.data instanceof Uint8Array ? chunk.data : new Uint8Array(chunk.data);
    const end = chunk.position + data.length;
    if (end > this.bytes.length) {
      const grown = new Uint8Array(Math.max(end, this.bytes.length * 2));
      grown.set(this.bytes.subarray(0, this.length));
      this.bytes = grown;
    }
    this.bytes.set(data, chunk.position);
    this.length = Math.max(this.length, end);
  }
  async close() {
    this.handle.bytes = this.bytes.slice(0, this.length);
    this.handle.modified = Date.now();
  }
  async abort() {}
}

class MemoryDirectory {
  constructor(name) {
    this.kind = 'directory';
    this.name = name;
    this.entries = new Map();
  }
  add(name, bytes) {
    this.entries.set(name, new MemoryFileHandle(name, bytes));
  }
  // A folder under the name: its files are never asked for.
  addFolder(name) {
    this.entries.set(name, new MemoryDirectory(name));
  }
  // A link under the name: no file, as a folder is none.
  addLink(name) {
    this.entries.set(name, {kind: 'link', name});
  }
  async getFileHandle(name) {
    const handle = this.entries.get(name);
    if (handle === undefined) throw new DOMException(name + ' is not there', 'NotFoundError');
    if (handle.kind !== 'file') throw new DOMException(name + ' is a ' + handle.kind, 'TypeMismatchError');
    return handle;
  }
  async *keys() {
    yield* this.entries.keys();
  }
}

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
async function makeSampleMagazine() {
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
