'use strict';
// The page around the program: how the reader gives the magazine (a folder
// patched in place, or copies of the three files, or a sample), one run of
// the program per click, Ctrl-C and Ctrl-Break, and what the run did, said
// plainly. Nothing is fetched or sent: the program is in quorva8-fix.js.
//
// For tests and scripts: index.html?opfs=NAME runs at once on the
// origin-private directory NAME. When a run has ended, #screen carries
// data-exit-code and, after a failure report, data-report; neither is there
// before. #screen fires "statement-end" (detail: the statement's number)
// after each write statement has been drawn, before the page takes in keys.

(() => {
  const screen = document.getElementById('screen');
  const view = new ScreenView(screen, document.getElementById('cursor'),
                              document.getElementById('flash'));
  const status = document.getElementById('status');
  const hint = document.getElementById('hint');
  const downloads = document.getElementById('downloads');
  const pickFolder = document.getElementById('pick-folder');
  const pickFiles = document.getElementById('pick-files');
  const trySample = document.getElementById('try-sample');
  const runAgain = document.getElementById('run-again');

  const kCols = 80;
  const kRows = 25;
  const kStartAttr = 0x07;
  view.reset(kCols, kRows, kStartAttr);

  let running = false;
  let breakPending = false;
  let target = null;  // {directory, kind: 'folder' | 'copies' | 'sample' | 'opfs'}

  // The event loop given back, key events let in, and the run going on
  // next: the scheduler's yield where the browser has one, which comes back
  // before the tasks queued meanwhile; otherwise a task of its own, not
  // clamped as nested timeouts are.
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  function nextTask() {
    if (typeof scheduler === 'object' && typeof scheduler.yield === 'function') return scheduler.yield();
    return new Promise((resolve) => {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  }

  // Ctrl-C, and Ctrl-Break (a PC keyboard's Ctrl+Pause), during a run.
  function isBreak(e) {
    return e.ctrlKey && !e.altKey && !e.metaKey &&
           (e.code === 'KeyC' || e.key === 'c' || e.key === 'C' || e.key === 'Cancel' ||
            e.code === 'Pause' || e.key === 'Pause');
  }
  addEventListener('keydown', (e) => {
    if (!running || !isBreak(e)) return;
    breakPending = true;
    e.preventDefault();
  });

  function say(text) {
    status.textContent = text;
  }

  // While a run goes, the choices wait.
  function setRunning(now) {
    running = now;
    for (const button of [pickFolder, pickFiles, trySample, runAgain]) button.disabled = now;
  }

  // One run of the program, on a fresh instance: its data all zero, as a
  // program's is when it starts.
  function run(next) {
    if (running) return Promise.resolve(null);
    setRunning(true);
    breakPending = false;
    target = next;
    screen.removeAttribute('data-exit-code');
    screen.removeAttribute('data-report');
    view.reset(kCols, kRows, kStartAttr);
    clearDownloads();
    runAgain.hidden = true;
    say('Running…');
    const files = new MagazineFiles(next.directory);
    let statements = 0;
    return new Promise((resolve) => {
      // A run that could not start, or that the program's runtime stopped
      // (nothing of the fixer's own ends a run so): said, and over.
      const failed = (why) => {
        if (!running) return;
        setRunning(false);
        runAgain.hidden = target === null;
        say('The fixer stopped in this browser before its end (' + why + '). ' +
            'Nothing it had not finished writing was changed.');
        resolve(null);
      };
      // The program, compiled once (quorva8-fix.js starts it); each run is an
      // instance of it.
      const instantiateWasm = (imports, ready) => {
        kQuorva8FixProgram.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => ready(instance))
            .catch((e) => failed(String(e)));
        return {};
      };
      const host = {
        files,
        consoleStart: (cols, rows, attr) => view.reset(cols, rows, attr),
        showRow: (row, glyphs, attrs) => view.showRow(row, glyphs, attrs),
        showCursor: (col, row, attr, bells) => {
          view.showCursor(col, row, attr);
          view.ring(bells);
        },
        statementEnded: () => {
          screen.dispatchEvent(new CustomEvent('statement-end', {detail: ++statements}));
          return nextTask();
        },
        takeBreak: () => {
          const noted = breakPending;
          breakPending = false;
          return noted;
        },
        runEnded: (code, output) => {
          // Standard output holds the report line, if anything.
          const line = output.replace(/[\r\n]+$/, '');
          const report = line.startsWith('Runtime error ') ? line : '';
          if (report !== '') screen.dataset.report = report;
          screen.dataset.exitCode = String(code);
          setRunning(false);
          runAgain.hidden = false;
          const outcome = {exitCode: code, report, committed: files.committed};
          describe(next, outcome);
          resolve(outcome);
        },
      };
      Quorva8Fix({host, instantiateWasm, onAbort: (why) => failed(String(why))})
          .catch((e) => failed(String(e)));
    });
  }

  function patchedNames(committed) {
    const names = [...committed].sort();
    return names.length === 0 ? 'no file was changed' : names.join(' and ') + (names.length === 1 ? ' was' : ' were') + ' patched';
  }

  function describe(ran, outcome) {
    const how = outcome.report !== '' ? 'The fixer stopped with “' + outcome.report + '” (the README lists what each code means). '
              : outcome.exitCode === 255 ? 'Stopped by Ctrl-C. '
              : outcome.committed.size === 0 ? (ran.kind === 'copies' ? 'Among the files chosen there is no DIR8.DAT that could be opened. '
                                                                    : 'This is not the magazine’s folder: there is no DIR8.DAT that could be opened. ')
              : 'All Done. ';
    const changed = patchedNames(outcome.committed);
    if (ran.kind === 'copies') {
      say(how + 'Your own files were not changed: the fixer worked on copies of them in this page, and ' +
          changed.replace(/ (was|were) patched$/, ' $1 patched in the copies') + '.' +
          (outcome.committed.size > 0 ? ' Save the patched copies:' : ''));
      offerDownloads(ran.directory, outcome.committed);
    } else if (ran.kind === 'sample') {
      say(how + 'On the sample magazine (random bytes, in this browser’s own storage): ' + changed + '.');
    } else {
      say(how + 'In the folder “' + ran.directory.name + '”: ' + changed + ' in place.');
    }
  }

  function clearDownloads() {
    for (const link of downloads.querySelectorAll('a')) URL.revokeObjectURL(link.href);
    downloads.replaceChildren();
  }

  function offerDownloads(directory, committed) {
    const items = [];
    for (const name of [...committed].sort()) {
      const handle = directory.entries.get(name);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([handle.bytes], {type: 'application/octet-stream'}));
      link.download = name;
      link.textContent = 'the patched ' + name + ' (' + handle.bytes.length.toLocaleString('en') + ' bytes)';
      const item = document.createElement('li');
      item.append(link);
      items.push(item);
    }
    downloads.replaceChildren(...items);
  }

  // Null, said why, when a file cannot be read (a folder dropped where the
  // browser gives no folder's handle reads as a file that cannot be read).
  async function copiesOf(fileList) {
    const directory = new MemoryDirectory('your files');
    for (const file of fileList) {
      try {
        directory.add(file.name, new Uint8Array(await file.arrayBuffer()));
      } catch (e) {
        say('“' + file.name + '” could not be read (' + e.name + '): choose or drop the three files ' +
            'themselves, DIR8.DAT, QUORVA8.EXE and FIXING.DAT. Nothing was run.');
        return null;
      }
    }
    return directory;
  }

  async function runOnCopies(fileList) {
    const directory = await copiesOf(fileList);
    if (directory !== null) await run({directory, kind: 'copies'});
  }

  // A folder's permission to write is asked for once, from a click.
  async function mayWrite(directory) {
    if (typeof directory.requestPermission !== 'function') return true;
    const mode = {mode: 'readwrite'};
    if (await directory.queryPermission(mode) === 'granted') return true;
    return await directory.requestPermission(mode) === 'granted';
  }

  async function runOnFolder(directory) {
    if (!await mayWrite(directory)) {
      say('The browser was not allowed to change the folder “' + directory.name + '”: nothing was run.');
      return;
    }
    await run({directory, kind: 'folder'});
  }

  if (typeof showDirectoryPicker === 'function') {
    pickFolder.hidden = false;
    hint.textContent = 'Choose the folder to patch the magazine in place, as the DOS program does, ' +
                       'or choose the three files (DIR8.DAT, QUORVA8.EXE, FIXING.DAT) to get patched copies.';
    pickFolder.addEventListener('click', async () => {
      if (running) return;
      view.audioContext();
      let directory;
      try {
        directory = await showDirectoryPicker({id: 'quorva8-magazine', mode: 'readwrite'});
      } catch (e) {
        if (e.name !== 'AbortError') say('No folder: ' + e.message);
        return;
      }
      await runOnFolder(directory);
    });
  } else {
    hint.textContent = 'This browser cannot change files in a folder: choose (or drop here) the three files, ' +
                       'DIR8.DAT, QUORVA8.EXE and FIXING.DAT. The fixer patches copies of them and offers ' +
                       'the patched ones to save; your own files stay as they are.';
  }

  pickFiles.addEventListener('change', async () => {
    if (running || pickFiles.files.length === 0) return;
    view.audioContext();
    const fileList = [...pickFiles.files];
    pickFiles.value = '';
    await runOnCopies(fileList);
  });

  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    if (running) return;
    const items = [...e.dataTransfer.items].filter((item) => item.kind === 'file');
    // A folder dropped where the browser gives its handle is patched in place.
    const handles = items.map((item) => typeof item.getAsFileSystemHandle === 'function' ? item.getAsFileSystemHandle() : null);
    const fileList = items.map((item) => item.getAsFile()).filter((file) => file !== null);
    if (handles.length === 1 && handles[0] !== null) {
      const handle = await handles[0].catch(() => null);
      if (handle !== null && handle.kind === 'directory') return runOnFolder(handle);
    }
    await runOnCopies(fileList);
  });

  trySample.addEventListener('click', async () => {
    if (running) return;
    view.audioContext();
    say('Making a sample magazine…');
    await run({directory: await makeSampleMagazine(), kind: 'sample'});
  });

  runAgain.addEventListener('click', async () => {
    if (running || target === null) return;
    view.audioContext();
    if (target.kind === 'folder') return runOnFolder(target.directory);
    await run(target);
  });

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
      await run({directory, kind: 'opfs'});
    })();
  }
})();
