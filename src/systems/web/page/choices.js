// The reader's choices, and the page's start: the magazine's folder (patched
// in place where the browser can write into it, and asked for that right),
// its .zip (a fixed .zip back), its three files (patched copies back, once
// all three are there), any of them dropped on the page, the sample, and
// "Run again". Then what the run did, said plainly, in view, with the focus
// on it unless the reader has put the focus elsewhere meanwhile.
//
// For tests and scripts: index.html?opfs=NAME runs at once on the
// origin-private directory NAME, as on a folder the reader picked.
//
// This module is the page's script: the build bundles it and what it
// imports into page.js (assemble_page.mjs).
import {changedBytes, readPatchRanges} from './changed_bytes.js';
import {Downloads} from './downloads.js';
import {magazineInFolderEntry} from './folder_entries.js';
import {dosUpper, kMagazineNames, kPatchName, magazineCopiesOf, magazineFolderOf} from './magazine_names.js';
import {MemoryDirectory} from './memory_directory.js';
import {FixerRun} from './run.js';
import {makeSampleMagazine} from './sample_magazine.js';
import {ScreenView} from './screen_view.js';
import {isAllDone, outcomeWords} from './words.js';
import {ZipArchive, ZipDamaged, fixedArchiveName, magazineInArchive} from './zip_archive.js';

const byId = (id) => document.getElementById(id);
const screen = byId('screen');
const status = byId('status');
const pickFolder = byId('pick-folder');
const pickFolderFiles = byId('pick-folder-files');
const pickFiles = byId('pick-files');
const trySample = byId('try-sample');
const runAgain = byId('run-again');
const controls = [pickFolder, pickFolderFiles, pickFiles, trySample, runAgain];

const kCols = 80;
const kRows = 25;
const kStartAttr = 0x07;
const view = new ScreenView(screen, byId('cursor'), byId('flash'));
view.reset(kCols, kRows, kStartAttr);
const fixer = new FixerRun(view, screen);
const downloads = new Downloads(byId('downloads'));

let again = null;      // what "Run again" does: the last choice, made again
const chosen = new Map();  // DOS name -> File: the copies chosen so far

function say(text) {
  status.textContent = text;
}

// While a run goes, the choices wait.
function setBusy(now) {
  for (const control of controls) control.disabled = now;
}

// The words in view at the end, and the focus on them for a keyboard
// reader, unless the reader has put the focus somewhere of their own.
function showOutcome(focusBefore) {
  const focus = document.activeElement;
  const own = focus === null || focus === document.body || focus === focusBefore || controls.includes(focus);
  if (own) status.focus({preventScroll: true});
  status.scrollIntoView({block: 'nearest'});
}

// One run on `directory`; `ran` says where, for the words. `after` makes
// what a run that ended with "All Done !" offers to save.
async function run(ran, directory, after = null) {
  if (fixer.running) return;
  const focusBefore = document.activeElement;
  setBusy(true);
  downloads.clear();
  runAgain.classList.remove('unused');
  view.reset(kCols, kRows, kStartAttr);
  say('Running…');
  // The ranges the fix rewrites, before and after, for the words to say
  // what the run changed; read outside the run, which goes on as it is.
  const before = await readPatchRanges(directory);
  const outcome = await fixer.start(directory);
  const allDone = outcome.stopped === undefined && isAllDone(outcome);
  if (allDone && after !== null) await after(outcome);
  const changed = allDone ? changedBytes(before, await readPatchRanges(directory)) : null;
  say(outcomeWords(ran, outcome, changed));
  setBusy(false);
  fixer.markEnded(outcome);
  showOutcome(focusBefore);
}

// A folder's permission to write is asked for where it is not granted:
// from a click, and again after it was taken back.
async function mayWrite(directory) {
  if (typeof directory.queryPermission !== 'function') return true;
  const mode = {mode: 'readwrite'};
  if (await directory.queryPermission(mode) === 'granted') return true;
  try {
    return await directory.requestPermission(mode) === 'granted';
  } catch (e) {
    return false;
  }
}

async function runOnFolder(directory) {
  again = () => runOnFolder(directory);
  if (!await mayWrite(directory)) {
    say('The browser was not allowed to change the folder “' + directory.name + '”: nothing was run. ' +
        'Choose it again and allow the page to save changes to it.');
    return;
  }
  await run({kind: 'folder', name: directory.name}, directory);
}

// `folder`: where the files were found, for the words; null when the
// reader chose them one by one. `otherCopies`: the other folders there that
// hold the magazine, left as they are.
async function runOnCopies(files, folder, otherCopies) {
  const directory = new MemoryDirectory('your files');
  for (const file of files) {
    try {
      directory.add(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch (e) {
      say('“' + file.name + '” could not be read (' + e.name + '): nothing was run.');
      return;
    }
  }
  const after = async (outcome) => downloads.offerCopies(directory, outcome.files.committed);
  again = () => run({kind: 'copies', folder, otherCopies}, directory, after);
  await again();
}

async function runOnArchive(file, patchFile) {
  again = () => runOnArchive(file, patchFile);
  let archive;
  let magazine;
  try {
    archive = await ZipArchive.read(file, file.name);
    magazine = await magazineInArchive(archive, patchFile);
  } catch (e) {
    if (!(e instanceof ZipDamaged) && e.name !== 'NotReadableError') throw e;
    say('“' + file.name + '” could not be used: ' + (e instanceof ZipDamaged ? e.message : 'it could not be read') +
        '. Nothing was run, and no .zip is offered. Get a whole copy of the magazine’s .zip and choose it again.');
    return;
  }
  const fixedName = fixedArchiveName(file.name);
  const after = (outcome) => downloads.offerArchive(archive, magazine, outcome.files.committed, fixedName);
  await run({kind: 'zip', name: file.name, folder: magazine.folder, fixedName, links: magazine.links,
             otherCopies: magazine.otherCopies},
            magazine.directory, after);
}

// Whether a file is a .zip: by its name, by the first bytes of one, or by
// a whole directory after a program (a self-extracting MAG8.EXE).
async function isArchive(file) {
  if (/\.zip$/i.test(file.name)) return true;
  try {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    if (head.length === 4 && head[0] === 0x50 && head[1] === 0x4b && (head[2] === 3 || head[2] === 5)) return true;
    return (await ZipArchive.read(file, file.name)).entries.length > 0;
  } catch (e) {
    return false;  // no .zip, or a folder dropped where the browser gives no handle
  }
}

// "A", "A and B", "A, B and C".
function listed(names) {
  return names.length <= 1 ? names.join('') : names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
}

// Files chosen or dropped: a .zip (and FIXING.DAT beside it, if chosen
// with it), or the magazine's files, kept until all three are there.
// `folder`: the folder they were found in, where a folder was given, and
// `otherCopies` the other folders in it that hold the magazine.
async function takeFiles(files, folder = null, otherCopies = []) {
  const magazine = files.filter((file) => kMagazineNames.includes(dosUpper(file.name)));
  const others = files.filter((file) => !magazine.includes(file));
  const archives = [];
  for (const file of others) if (await isArchive(file)) archives.push(file);
  for (const file of magazine) chosen.set(dosUpper(file.name), file);
  if (archives.length > 0) {
    const patchFile = chosen.get(kPatchName) || null;
    chosen.clear();
    await runOnArchive(archives[0], patchFile);
    return;
  }
  const missing = kMagazineNames.filter((name) => !chosen.has(name));
  if (missing.length === 0) {
    const three = kMagazineNames.map((name) => chosen.get(name));
    chosen.clear();
    await runOnCopies(three, folder, otherCopies);
    return;
  }
  const have = kMagazineNames.filter((name) => chosen.has(name));
  const ignored = folder !== null && magazine.length === 0
      ? ' (the folder “' + folder + '” holds none of them, nor does any folder in it)'
      : others.length === 0 ? '' : ' (' + listed(others.map((f) => '“' + f.name + '”')) +
                                   (others.length === 1 ? ' is' : ' are') + ' none of them)';
  say((have.length === 0 ? 'The fixer needs DIR8.DAT, QUORVA8.EXE and FIXING.DAT, or the magazine’s .zip' + ignored + '. '
                         : (folder !== null ? 'Found in “' + folder + '”: ' : 'Chosen so far: ') + listed(have) + ignored + '. ') +
      listed(missing) + (missing.length === 1 ? ' is' : ' are') + ' missing: choose ' +
      (missing.length === 1 ? 'it' : 'them') + ' too (or drop ' + (missing.length === 1 ? 'it' : 'them') +
      ' here), and the fixer runs. Nothing was run yet.');
}

pickFolder.addEventListener('click', async () => {
  if (fixer.running) return;
  view.audioContext();
  if (typeof showDirectoryPicker !== 'function') {
    // The browser cannot write into a folder: its files are read, and the
    // patched copies offered.
    pickFolderFiles.click();
    return;
  }
  let directory;
  try {
    directory = await showDirectoryPicker({id: 'quorva8-magazine', mode: 'readwrite'});
  } catch (e) {
    if (e.name !== 'AbortError') say('No folder: ' + e.message);
    return;
  }
  await runOnFolder(directory);
});

// A folder's files where the browser gives no folder to write: those of
// the folder in it that holds the magazine, the three taken as copies.
pickFolderFiles.addEventListener('change', async () => {
  // "TOP/A/NAME": the path from inside the folder chosen.
  const inside = (f) => (f.webkitRelativePath || f.name).split('/').slice(1).join('/');
  const all = [...pickFolderFiles.files];
  pickFolderFiles.value = '';
  if (fixer.running || all.length === 0) return;
  const top = (all[0].webkitRelativePath || '').split('/')[0];
  const folder = magazineFolderOf(all.map(inside));
  const files = all.filter((f) => {
    const path = inside(f);
    return path.slice(0, Math.max(0, path.lastIndexOf('/'))) === folder;
  });
  const under = (f) => (f === '' ? top : top + '/' + f);
  await takeFiles(files, under(folder), magazineCopiesOf(all.map(inside)).filter((f) => f !== folder).map(under));
});

pickFiles.addEventListener('change', async () => {
  if (fixer.running || pickFiles.files.length === 0) return;
  view.audioContext();
  const files = [...pickFiles.files];
  pickFiles.value = '';
  await takeFiles(files);
});

document.addEventListener('dragover', (e) => {
  e.preventDefault();
  if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  if (fixer.running || !e.dataTransfer) return;
  view.audioContext();
  const items = [...e.dataTransfer.items].filter((item) => item.kind === 'file');
  // Asked for during the event, while the drop's data can still be read.
  const handles = items.map((item) => typeof item.getAsFileSystemHandle === 'function' ? item.getAsFileSystemHandle() : null);
  const entries = items.map((item) => typeof item.webkitGetAsEntry === 'function' ? item.webkitGetAsEntry() : null);
  const files = [...e.dataTransfer.files];
  if (handles.length === 1 && handles[0] !== null) {
    const handle = await handles[0].catch(() => null);
    // A folder dropped where the browser gives its handle is patched in
    // place, once the page may write there.
    if (handle !== null && handle.kind === 'directory') return runOnFolder(handle);
  }
  // Where it gives none (Firefox, Safari), the folder's entries are read
  // for the magazine's files, and the run works on copies of them.
  if (entries.length === 1 && entries[0] !== null && entries[0].isDirectory) {
    let found;
    try {
      found = await magazineInFolderEntry(entries[0]);
    } catch (error) {
      say('The folder “' + entries[0].name + '” could not be read (' + (error && error.name || error) +
          '): nothing was run. Choose its three files instead.');
      return;
    }
    return takeFiles(found.files, found.folder, found.otherCopies);
  }
  await takeFiles(files);
});

trySample.addEventListener('click', async () => {
  if (fixer.running) return;
  view.audioContext();
  say('Making a sample magazine…');
  const directory = await makeSampleMagazine();
  again = () => run({kind: 'sample', inMemory: directory instanceof MemoryDirectory}, directory);
  await again();
});

runAgain.addEventListener('click', async () => {
  if (fixer.running || again === null) return;
  view.audioContext();
  await again();
});

// Kept for offline use, and installable, where the page is served.
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}

const opfs = new URLSearchParams(location.search).get('opfs');
if (opfs !== null) {
  (async () => {
    let directory;
    try {
      directory = await (await navigator.storage.getDirectory()).getDirectoryHandle(opfs);
    } catch (e) {
      say('There is no origin-private directory “' + opfs + '” (' + e.name + '): nothing was run.');
      return;
    }
    await runOnFolder(directory);
  })();
}
