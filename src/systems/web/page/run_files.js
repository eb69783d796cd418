// The files of a run, for the program's file services (files_web.cc), over
// a directory handle of the File System Access API: a folder the reader
// picked, one of the origin-private file system, or copies held in memory
// (memory_directory.js) where the browser has no folder picker.
//
// Each call resolves to the number asked for, or -1 after a failure, whose
// error name is then in `lastError` (and the call, the file and the name in
// `failures`, for the page's words); none rejects. A file's writer is made at
// its first write, writes go to it at the file's position, and the file shows
// them only when the writer is closed: a run that ends before leaves it as
// it was.

export class RunFiles {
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
