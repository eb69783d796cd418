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
//    gives the event loop back; statements made slow, for keys pressed for
//    real while they run.
//  - When #screen gets data-exit-code: the rows it shows then, and whether
//    either attribute was there before; whatever the page's own policy stops.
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
  };
  globalThis.__suite = seen;
  const realGetDirectory = StorageManager.prototype.getDirectory;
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

  function wrapWritable(writable) {
    return {
      async write(chunk) {
        try {
          await before('write');
        } catch (e) {
          await writable.abort().catch(() => {});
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
          throw e;
        }
        return writable.close();
      },
      abort: (reason) => writable.abort(reason),
      seek: (position) => writable.seek(position),
      truncate: (size) => writable.truncate(size),
    };
  }

  function wrapFile(file) {
    return {
      kind: 'file',
      name: file.name,
      async queryPermission(descriptor) {
        await before('queryPermission');
        return refused(file.name) && writing(descriptor) ? 'denied' : file.queryPermission(descriptor);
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
    };
  }

  function wrapDirectory(directory) {
    return {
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
      queryPermission: (descriptor) => directory.queryPermission(descriptor),
      requestPermission: (descriptor) => directory.requestPermission(descriptor),
    };
  }

  StorageManager.prototype.getDirectory = async function getDirectory() {
    return wrapDirectory(await realGetDirectory.call(this));
  };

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
    // The driver hears of it at once, whatever the page does next.
    if (options.pressAfterStatement && typeof __suiteReached === 'function') __suiteReached(e.detail);
    if (options.breakAtStatement !== e.detail) return;
    const key = options.breakKey || {key: 'c', code: 'KeyC'};
    const target = document.activeElement || document.body;
    target.dispatchEvent(new KeyboardEvent('keydown', {...key, ctrlKey: true, bubbles: true, cancelable: true}));
    target.dispatchEvent(new KeyboardEvent('keyup', {...key, ctrlKey: true, bubbles: true, cancelable: true}));
  }, true);

  // The page's own Content-Security-Policy must never have to stop it.
  addEventListener('securitypolicyviolation', (e) => {
    seen.faults.push('the page broke its own policy: ' + e.violatedDirective + ' ' + e.blockedURI);
  }, true);

  addEventListener('DOMContentLoaded', () => {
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
      }
    }).observe(screen, {attributes: true, attributeFilter: ['data-exit-code', 'data-report']});
  });
})();
