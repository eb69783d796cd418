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

// The folder that holds the magazine, of the files' paths ("A/B/NAME"
// from a folder's top, "NAME" at it): the one nearest the top that holds
// DIR8.DAT (of two as near, the first given), else FIXING.DAT's, else the
// top (""); names as DOS finds them.
export function magazineFolderOf(paths) {
  const split = (path) => {
    const parts = path.split('/');
    return {folder: parts.slice(0, -1).join('/'), name: dosUpper(parts[parts.length - 1])};
  };
  const depth = (folder) => (folder === '' ? 0 : folder.split('/').length);
  const holding = (name) => paths.map(split).filter((p) => p.name === name).map((p) => p.folder)
      .sort((a, b) => depth(a) - depth(b));
  return [...holding(kInfoName), ...holding(kPatchName), ''][0];
}
