// One run of the fixer in the page: a fresh instance of the program (its
// data all zero, as a program's is when it starts) on one directory, with the
// host object that answers every call the program makes of the page
// (src/systems/web/page_host_web.h declares them, with their types), Ctrl-C and
// Ctrl-Break while it runs, and what the run did to its files.
//
// #screen fires "statement-end" (detail: the statement's number) after each
// write statement has been drawn, before the page takes in keys; once the
// run has ended and the page has said what it did (markEnded), it carries
// data-exit-code and, after a report, data-report.
//
// The program itself comes from quorva8-fix.js, a script of its own beside
// this one: kQuorva8FixProgram (its WebAssembly, compiling) and Quorva8Fix
// (emscripten's factory), globals of that script.
import {RunFiles} from './run_files.js';

// The event loop given back, key events let in, and the run going on next:
// the scheduler's yield where the browser has one, which comes back before
// the tasks queued meanwhile; otherwise a task of its own, not clamped as
// nested timeouts are.
const kNextTask = (() => {
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  return () => {
    if (typeof scheduler === 'object' && typeof scheduler.yield === 'function') return scheduler.yield();
    return new Promise((resolve) => {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  };
})();

// How long the run may go on between two turns of the browser's event loop:
// a key pressed meanwhile is noted at the next turn, within this, and acted
// on at the end of that statement; a turn at every one of the 89 statements
// cost more than all the drawing.
const kRunSliceMs = 4;

// Ctrl-C, and Ctrl-Break (a PC keyboard's Ctrl+Pause).
function isBreakKey(e) {
  return e.ctrlKey && !e.altKey && !e.metaKey &&
         (e.code === 'KeyC' || e.key === 'c' || e.key === 'C' || e.key === 'Cancel' ||
          e.code === 'Pause' || e.key === 'Pause');
}

export class FixerRun {
  // `view`: the ScreenView; `screen`: #screen.
  constructor(view, screen) {
    this.view = view;
    this.screen = screen;
    this.running = false;
    this.breakPending = false;
    // The break is the run's: the browser must not also copy the text
    // selected in the page, or do whatever else Ctrl-C does there.
    addEventListener('keydown', (e) => {
      if (!this.running || !isBreakKey(e)) return;
      this.breakPending = true;
      e.preventDefault();
    });
  }

  // Runs the program on `directory` (a directory handle, or one of
  // memory_directory.js). Resolves to the outcome, {exitCode, report, files},
  // `files` the RunFiles of the run (what it opened, wrote and where it
  // failed); or to {stopped: WHY} when the program's runtime stopped it
  // before its end (nothing of the fixer's own ends a run so).
  start(directory) {
    this.running = true;
    this.breakPending = false;
    this.screen.removeAttribute('data-exit-code');
    this.screen.removeAttribute('data-report');
    const files = new RunFiles(directory);
    let statements = 0;
    let turn = performance.now();
    return new Promise((resolve) => {
      const stopped = (why) => {
        if (!this.running) return;
        this.running = false;
        resolve({stopped: String(why), files});
      };
      // The program, compiled once (quorva8-fix.js starts it); each run is an
      // instance of it.
      const instantiateWasm = (imports, ready) => {
        kQuorva8FixProgram.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => ready(instance))
            .catch(stopped);
        return {};
      };
      // Every call of page_host_web.h, by its name there without "web_", in
      // camel case; the build checks that these are exactly those
      // (host_calls.mjs).
      const host = {
        consoleStart: (cols, rows, attr) => this.view.reset(cols, rows, attr),
        showRow: (row, glyphs, attrs) => this.view.showRow(row, glyphs, attrs),
        showCursor: (col, row, attr, bells) => {
          this.view.showCursor(col, row, attr);
          this.view.ring(bells);
        },
        statementEnded: () => {
          this.screen.dispatchEvent(new CustomEvent('statement-end', {detail: ++statements}));
          return performance.now() - turn >= kRunSliceMs;
        },
        giveTurn: () => kNextTask().then(() => {
          turn = performance.now();
        }),
        takeBreak: () => {
          const noted = this.breakPending;
          this.breakPending = false;
          return noted;
        },
        open: (name) => files.open(name),
        seek: (file, position) => files.seek(file, position),
        read: (file, count) => files.read(file, count),
        write: (file, bytes) => files.write(file, bytes),
        size: (file) => files.size(file),
        close: (file) => files.close(file),
        listDirectory: () => files.list(),
        listedName: (index) => files.listed(index),
        errorName: () => files.lastError,
        dropWriters: () => files.abandon(),
        runEnded: (code, output) => {
          // Standard output holds the report line, if anything.
          const line = output.replace(/[\r\n]+$/, '');
          this.running = false;
          resolve({exitCode: code, report: line.startsWith('Runtime error ') ? line : '', files});
        },
        // After the end nothing of the run goes on: a promise never settled.
        waitForever: () => new Promise(() => {}),
      };
      Quorva8Fix({host, instantiateWasm, onAbort: stopped}).catch(stopped);
    });
  }

  // The run's end on #screen, once the page has taken in all it did.
  markEnded(outcome) {
    if (outcome.stopped !== undefined) return;
    if (outcome.report !== '') this.screen.dataset.report = outcome.report;
    this.screen.dataset.exitCode = String(outcome.exitCode);
  }
}
