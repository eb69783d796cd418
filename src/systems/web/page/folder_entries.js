// A folder dropped where the browser gives no handle to write through
// (Firefox, Safari): its entries read, through the old File and Directory
// Entries API, for the magazine's files, which the run then patches as copies.
import {dosUpper, kMagazineNames, magazineCopiesOf, magazineFolderOf} from './magazine_names.js';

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
// files: those of the three there, as Files; otherCopies: the other
// folders that hold the three, written as folder is}. Throws what the browser
// throws where the folder cannot be read.
export async function magazineInFolderEntry(top) {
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
  const folder = magazineFolderOf([...files.keys()]);
  const under = (f) => (f === '' ? top.name : top.name + '/' + f);
  const otherCopies = magazineCopiesOf([...files.keys()]).filter((f) => f !== folder).map(under);
  const chosen = [...files].filter(([path]) => {
    const slash = path.lastIndexOf('/');
    return (slash < 0 ? '' : path.slice(0, slash)) === folder &&
           kMagazineNames.includes(dosUpper(path.slice(slash + 1)));
  });
  const read = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
  return {folder: under(folder), otherCopies, files: await Promise.all(chosen.map(([, entry]) => read(entry)))};
}
