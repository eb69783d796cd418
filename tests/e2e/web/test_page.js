'use strict';
// The suite's hooks in the page, put in before any of the page's scripts
// runs (driver.mjs, page.evaluateOnNewDocument). The page itself is not
// changed: the hooks wrap what the page reaches of the browser.
//  - The origin-private file system's handles, as the page gets them from
//    navigator.storage.getDirectory(): each call of getFileHandle,
//    queryPermission, getFile, createWritable, write and close is counted,
//    and the N-th of one can fail with a DOMException of a given name, see
//    the file cut short (a read that returns fewer bytes), or wait for a key.
//    A name in `refused` is one the browser will not let the page write.
//  - The bell: the tones started and the flashes shown.
//  - Ctrl-C at the end of statement N, as a key event, before the page
//    gives the event loop back (or another key with Ctrl, "notABreak", that
//    the page must leave alone); statements made slow, and the page's first
//    turn of the event loop after statement N held until a key is pressed
//    for real ("pressAfterStatement"), so that the key comes in between two
//    statements however busy the machine is.
//  - The folder's permission as a browser gives it for a folder dropped or
//    picked to be read only ("permission": "prompt"): not granted until the
//    page asks for it; `__suite.revoke()` takes it back again.
//  - Ctrl-C made at a statement's end that the page leaves to the browser
//    (no preventDefault), and every "copy" the page lets through.
//  - The Blobs the page makes, by their URL, for a test to read back.
//  - A folder dropped as Firefox and Safari give one ("noHandles": no
//    DataTransferItem.getAsFileSystemHandle), and `__suite.dropMadeFolder`,
//    a drop of a made folder entry (the old File and Directory Entries API:
//    a reader giving two entries a batch, each file's bytes fetched from the
//    suite's exchange).
//  - When #screen gets data-exit-code: the rows it shows then, whether either
//    attribute was there before, any writer not yet let go, and any row
//    hidden from screen readers though it has text (or shown though blank);
//    whatever the page's own policy stops; every change of the page's words.
// `globalThis.__suiteOptions` holds the options; `globalThis.__suite` what
// was seen.
(() => {
  const options = globalThis.__suiteOptions || {};
  const seen = {
    calls: {},
    tones: 0,
    flashes: 0,
    statements: 0,
    holding: false,
    endRows: null,
    exitCodeSets: 0,
    reportBeforeExitCode: false,
    faults: [],
    permissionRequests: 0,
    openWriters: 0,
    copies: 0,
    says: 0,
  };
  // The permission the reader has given for the folder, where a test says.
  let permission = options.permission || 'granted';
  seen.revoke = () => {
    permission = 'prompt';
  };
  const blobs = new Map();
  seen.blob = (url) => blobs.get(url);
  const realCreateObjectURL = URL.createObjectURL;
  URL.createObjectURL = function createObjectURL(blob) {
    const url = realCreateObjectURL.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  globalThis.__suite = seen;

  if (options.noHandles && typeof DataTransferItem === 'function') {
    delete DataTransferItem.prototype.getAsFileSystemHandle;
  }
  const madeEntry = (node, parent) => {
    const fullPath = parent + '/' + node.name;
    if (node.file !== undefined) {
      return {
        isFile: true, isDirectory: false, name: node.name, fullPath,
        file(done, failed) {
          fetch('/__suite/file/' + encodeURIComponent(node.file)).then((r) => r.blob())
              .then((blob) => done(new File([blob], node.name)), failed);
        },
      };
    }
    const children = node.children.map((child) => madeEntry(child, fullPath));
    return {
      isFile: false, isDirectory: true, name: node.name, fullPath,
      createReader() {
        let at = 0;
        return {
          readEntries(done) {
            setTimeout(() => {
              const batch = children.slice(at, at + 2);
              at += batch.length;
              done(batch);
            });
          },
        };
      },
    };
  };
  seen.dropMadeFolder = (tree) => {
    const entry = madeEntry(tree, '');
    const drop = new Event('drop', {bubbles: true, cancelable: true});
    Object.defineProperty(drop, 'dataTransfer', {value: {
      items: [{kind: 'file', type: '', webkitGetAsEntry: () => entry, getAsFile: () => null}],
      files: [],
    }});
    document.body.dispatchEvent(drop);
  };
  const realGetDirectory = typeof StorageManager === 'function' ? StorageManager.prototype.getDirectory : undefined;
  seen.realRoot = () => realGetDirectory.call(navigator.storage);

  function isBreakKey(e) {
    return e.ctrlKey && (e.code === 'KeyC' || e.key === 'Cancel' || e.code === 'Pause');
  }

  function holdForKey() {
    seen.holding = true;
    return new Promise((resolve) => {
      // Added now, so after the page's own listener: the page has noted the
      // key by the time the call goes on.
      addEventListener('keydown', function pressed(e) {
        if (!isBreakKey(e)) return;
        removeEventListener('keydown', pressed);
        seen.holding = false;
        resolve();
      });
    });
  }

  async function before(call) {
    const n = (seen.calls[call] = (seen.calls[call] || 0) + 1);
    const fault = options.fault;
    if (fault && fault.call === call && fault.nth === n && fault.error) {
      throw new DOMException('made by the suite', fault.error);
    }
    const hold = options.holdForKey;
    if (hold && hold.call === call && hold.nth === n) await holdForKey();
    return n;
  }

  const refused = (name) => (options.refused || []).includes(name);
  const writing = (descriptor) => descriptor !== undefined && descriptor.mode === 'readwrite';

  // A writer is let go once its close or abort has completed.
  function wrapWritable(writable) {
    ++seen.openWriters;
    let open = true;
    const letGo = () => {
      if (open) --seen.openWriters;
      open = false;
    };
    return {
      async write(chunk) {
        try {
          await before('write');
        } catch (e) {
          await writable.abort().catch(() => {});
          letGo();
          throw e;
        }
        return writable.write(chunk);
      },
      // A close that fails leaves the file as it was, as a real one does.
      async close() {
        try {
          await before('close');
        } catch (e) {
          await writable.abort().catch(() => {});
          letGo();
          throw e;
        }
        await writable.close();
        letGo();
      },
      async abort(reason) {
        await writable.abort(reason);
        letGo();
      },
      seek: (position) => writable.seek(position),
      truncate: (size) => writable.truncate(size),
    };
  }

  // A browser without permissions on handles (Firefox) gets a wrapper
  // without them too.
  function withoutPermissions(wrapper, real) {
    if (typeof real.queryPermission !== 'function') {
      delete wrapper.queryPermission;
      delete wrapper.requestPermission;
    }
    return wrapper;
  }

  function wrapFile(file) {
    return withoutPermissions({
      kind: 'file',
      name: file.name,
      async queryPermission(descriptor) {
        await before('queryPermission');
        if (writing(descriptor) && refused(file.name)) return 'denied';
        if (writing(descriptor) && permission !== 'granted') return permission;
        return file.queryPermission(descriptor);
      },
      async requestPermission(descriptor) {
        return refused(file.name) && writing(descriptor) ? 'denied' : file.requestPermission(descriptor);
      },
      async getFile() {
        const n = await before('getFile');
        const real = await file.getFile();
        const fault = options.fault;
        if (fault && fault.call === 'getFile' && fault.nth === n && fault.cut !== undefined) {
          return new File([real.slice(0, fault.cut)], real.name, {lastModified: real.lastModified});
        }
        return real;
      },
      async createWritable(descriptor) {
        await before('createWritable');
        if (refused(file.name)) throw new DOMException('refused by the suite', 'NotAllowedError');
        return wrapWritable(await file.createWritable(descriptor));
      },
      isSameEntry: (other) => file.isSameEntry(other),
    }, file);
  }

  function wrapDirectory(directory) {
    return withoutPermissions({
      kind: 'directory',
      name: directory.name,
      async getFileHandle(name, descriptor) {
        await before('getFileHandle');
        return wrapFile(await directory.getFileHandle(name, descriptor));
      },
      async getDirectoryHandle(name, descriptor) {
        return wrapDirectory(await directory.getDirectoryHandle(name, descriptor));
      },
      removeEntry: (name, descriptor) => directory.removeEntry(name, descriptor),
      keys: () => directory.keys(),
      values: () => directory.values(),
      entries: () => directory.entries(),
      [Symbol.asyncIterator]: () => directory.entries(),
      async queryPermission(descriptor) {
        return writing(descriptor) && permission !== 'granted' ? permission : directory.queryPermission(descriptor);
      },
      // Granted when asked, as a reader who chose the folder grants it.
      async requestPermission(descriptor) {
        ++seen.permissionRequests;
        if (writing(descriptor)) permission = 'granted';
        return directory.requestPermission(descriptor);
      },
    }, directory);
  }

  if (typeof realGetDirectory === 'function') {
    StorageManager.prototype.getDirectory = async function getDirectory() {
      return wrapDirectory(await realGetDirectory.call(this));
    };
  }

  // The page's turn of the event loop after statement pressAfterStatement
  // (its scheduler's yield, or the message it posts itself where there is
  // none) waits for the key: the key is taken in between two statements,
  // never later because the machine was slow to press it.
  const pressAt = options.pressAfterStatement ? options.pressAfterStatement.n : 0;
  let holdAtTurn = false;
  let heldAtTurn = false;
  const atTurn = (real) => function turn(...args) {
    if (!holdAtTurn) return real.apply(this, args);
    holdAtTurn = false;
    heldAtTurn = true;
    return holdForKey().then(() => real.apply(this, args));
  };
  if (pressAt > 0) {
    if (typeof scheduler === 'object' && typeof scheduler.yield === 'function') {
      scheduler.yield = atTurn(scheduler.yield.bind(scheduler));
    } else {
      MessagePort.prototype.postMessage = atTurn(MessagePort.prototype.postMessage);
    }
  }

  const realStart = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function start(...args) {
    if (this instanceof OscillatorNode) ++seen.tones;
    return realStart.apply(this, args);
  };
  addEventListener('animationstart', (e) => {
    if (e.target.id === 'flash') ++seen.flashes;
  }, true);

  addEventListener('statement-end', (e) => {
    seen.statements = e.detail;
    // A slower machine: each statement takes this long before the page
    // gives the event loop back.
    for (const until = performance.now() + (options.slowStatementsMs || 0); performance.now() < until;) {}
    if (pressAt === e.detail) holdAtTurn = true;
    if (options.breakAtStatement !== e.detail) return;
    const key = options.breakKey || {key: 'c', code: 'KeyC'};
    const target = document.activeElement || document.body;
    const left = target.dispatchEvent(new KeyboardEvent('keydown', {...key, ctrlKey: true, bubbles: true, cancelable: true}));
    target.dispatchEvent(new KeyboardEvent('keyup', {...key, ctrlKey: true, bubbles: true, cancelable: true}));
    // Left to the browser, Ctrl-C would also copy what is selected; a key
    // that is no break (AltGr+C types a character) is the browser's.
    if (left && !options.notABreak) seen.faults.push('the page left the break key to the browser (no preventDefault)');
    if (!left && options.notABreak) {
      seen.faults.push('the page kept ' + JSON.stringify(key) + ' with Ctrl from the browser, though it is no break');
    }
  }, true);
  addEventListener('copy', () => ++seen.copies, true);

  // The page's own Content-Security-Policy must never have to stop it.
  addEventListener('securitypolicyviolation', (e) => {
    seen.faults.push('the page broke its own policy: ' + e.violatedDirective + ' ' + e.blockedURI);
  }, true);

  // Where the hooks come in only after the page has loaded (a browser driven
  // without a way to run them before the page's scripts), at once.
  const watchPage = () => {
    const screen = document.getElementById('screen');
    if (screen === null) return;
    if (screen.hasAttribute('data-exit-code') || screen.hasAttribute('data-report')) {
      seen.faults.push('#screen carries the end attributes before the run has ended');
    }
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.attributeName !== 'data-exit-code' || !screen.hasAttribute('data-exit-code')) continue;
        ++seen.exitCodeSets;
        seen.reportBeforeExitCode = screen.hasAttribute('data-report');
        seen.endRows = [...screen.children].map((row) => row.textContent);
        if (seen.openWriters > 0) {
          seen.faults.push('the page showed the run as ended while ' + seen.openWriters + ' writer(s) were still open');
        }
        if (pressAt > 0 && !heldAtTurn) {
          seen.faults.push('the run ended without a turn of the event loop after statement ' + pressAt);
        }
        // A screen reader reads the rows with text, and not the blank ones.
        [...screen.children].forEach((row, i) => {
          const hidden = row.closest('[aria-hidden="true"]') !== null;
          const blank = /^ *$/.test(row.textContent);
          if (hidden && !blank) seen.faults.push('row ' + (i + 1) + ' has text but is hidden from screen readers');
          if (!hidden && blank) seen.faults.push('row ' + (i + 1) + ' is blank but not hidden from screen readers');
        });
      }
    }).observe(screen, {attributes: true, attributeFilter: ['data-exit-code', 'data-report']});
    const status = document.getElementById('status');
    if (status !== null) {
      new MutationObserver(() => ++seen.says).observe(status, {childList: true, characterData: true, subtree: true});
    }
  };
  if (document.readyState === 'loading') addEventListener('DOMContentLoaded', watchPage);
  else watchPage();
})();
