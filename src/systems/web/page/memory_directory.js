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

export class MemoryDirectory {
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
  // Every entry's handle, as a folder lists them.
  async *values() {
    yield* this.entries.values();
  }
}
