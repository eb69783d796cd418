// The magazine's names, and where in a folder, a .zip or a dropped folder's
// entries the magazine stands: names compared as DOS compares them.

// The magazine's two files the fix patches, and the fix's own.
export const kInfoName = 'DIR8.DAT';
export const kProgramName = 'QUORVA8.EXE';
export const kPatchName = 'FIXING.DAT';
export const kMagazineNames = [kInfoName, kProgramName, kPatchName];

// The upper case of a name as DOS compares names: ASCII letters alone.
export function dosUpper(name) {
  return name.replace(/[a-z]/g, (c) => c.toUpperCase());
}

// Names in the order of their bytes (UTF-8's order is that of the code
// points), not of the letters: "COPY" before "ORIGINAL" before "copy".
export function byteOrder(a, b) {
  const x = [...a].map((c) => c.codePointAt(0));
  const y = [...b].map((c) => c.codePointAt(0));
  for (let i = 0; i < Math.min(x.length, y.length); ++i) if (x[i] !== y[i]) return x[i] - y[i];
  return x.length - y.length;
}

const depthOf = (folder) => (folder === '' ? 0 : folder.split('/').length);

// Folders nearest the top first, and of one depth the first by name: an
// order of the names alone, whatever order an archive or a browser lists
// them in.
function nearestFirst(folders) {
  return [...new Set(folders)].sort((a, b) => depthOf(a) - depthOf(b) || byteOrder(a, b));
}

function splitPath(path) {
  const parts = path.split('/');
  return {folder: parts.slice(0, -1).join('/'), name: dosUpper(parts[parts.length - 1])};
}

// The copies of the magazine among the files' paths ("A/B/NAME" from a
// folder's top, "NAME" at it): every folder that holds all three names, as
// DOS finds them, nearest the top first.
export function magazineCopiesOf(paths) {
  const names = new Map();  // folder -> the magazine's names in it
  for (const {folder, name} of paths.map(splitPath)) {
    if (!kMagazineNames.includes(name)) continue;
    if (!names.has(folder)) names.set(folder, new Set());
    names.get(folder).add(name);
  }
  return nearestFirst([...names].filter(([, held]) => held.size === kMagazineNames.length).map(([folder]) => folder));
}

// The folder that holds the magazine, of the files' paths: the copy nearest
// the top (of two as near, the first by name); where no folder holds all
// three, the one nearest the top that holds DIR8.DAT, else FIXING.DAT's,
// else the top (""), so that the run says what is missing there.
export function magazineFolderOf(paths) {
  const holding = (name) => nearestFirst(paths.map(splitPath).filter((p) => p.name === name).map((p) => p.folder));
  return [...magazineCopiesOf(paths), ...holding(kInfoName), ...holding(kPatchName), ''][0];
}
