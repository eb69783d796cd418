// What the page offers to save after a run that ended with "All Done !":
// the two patched copies of the reader's files, or the fixed .zip. Each is a
// link to a Blob the page made; nothing leaves the page unless the reader
// saves it.

export class Downloads {
  constructor(list) {
    this.list = list;  // the <ul>
  }

  clear() {
    for (const link of this.list.querySelectorAll('a')) URL.revokeObjectURL(link.href);
    this.list.replaceChildren();
  }

  // `files`: [{name, blob, what}], `what` said after the name.
  offer(files) {
    this.clear();
    this.list.replaceChildren(...files.map(({name, blob, what}) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.textContent = name + ' (' + what + ', ' + blob.size.toLocaleString('en') + ' bytes)';
      const item = document.createElement('li');
      item.append(link);
      return item;
    }));
  }

  // The patched copies, under the reader's own names.
  offerCopies(directory, committed) {
    this.offer([...committed].sort().map((name) => ({
      name,
      blob: new Blob([directory.entries.get(name).bytes], {type: 'application/octet-stream'}),
      what: 'patched',
    })));
  }

  // The fixed archive: `archive` with the entries the run patched
  // (`committed`) holding their new bytes.
  async offerArchive(archive, magazine, committed, name) {
    const replaced = new Map();
    for (const entryName of committed) {
      replaced.set(magazine.entries.get(entryName), magazine.directory.entries.get(entryName).bytes);
    }
    const blob = await archive.withReplaced(replaced);
    this.offer([{name, blob, what: 'the magazine, fixed'}]);
  }
}
