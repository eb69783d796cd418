// Every call the program makes of the page, with its types: the one seam
// between the C++ and page/run.js, whose `host` object answers each call by
// the same name (web_show_row is host.showRow), as the build checks
// (host_calls.mjs). page_host_web.cc holds the thin JavaScript of each,
// which only moves values in and out of the program's memory. A call marked "waits" awaits the browser: the run is suspended
// meanwhile (ASYNCIFY) and the page goes on.
#pragma once

#include <stdint.h>

// A call that waits is the import EM_ASYNC_JS names "__asyncjs__" and its
// name: each caller must ask for it by that name.
#define WEB_WAITS(name) __attribute__((import_module("env"), import_name("__asyncjs__" #name)))

extern "C" {

// --- the screen (console_web.cc) ---------------------------------------------

// The screen is `cols` x `rows` cells, every one blank in `attr`.
void web_console_start(int cols, int rows, int attr);
// Row `row` (from 1) is these `cols` glyphs (code page 437 as UTF-16) in
// these attributes.
void web_show_row(int row, const uint16_t* glyphs, const uint8_t* attrs, int cols);
// The cursor at `col`, `row` under a character in `attr`; the bell rung
// `bells` times by the statement that just ended.
void web_show_cursor(int col, int row, int attr, int bells);
// A write statement has ended. 1 when the page wants the event loop given a
// turn now (web_give_turn); between turns the run goes on without waiting.
int web_statement_ended();
// The screen drawn as it stands, and the event loop given a turn. Waits: the
// page takes in key events (a task of its own, not a microtask, which would
// let none in).
void web_give_turn() WEB_WAITS(web_give_turn);
// 1 once for each Ctrl-C or Ctrl-Break the page noted since the last call.
int web_take_break();

// --- the files (files_web.cc) ------------------------------------------------
// A call that fails returns -1; web_error_name then gives the browser's
// name for the failure (a DOMException's: "NotFoundError", ...).

// Opens the file `name` (UTF-8) of the run's directory for reading and
// writing; never creates one. Waits. Returns the file's number.
int web_open(const char* name) WEB_WAITS(web_open);
// The file's position for its next transfer; a position is only noted.
void web_seek(int file, double position);
// Reads up to `count` bytes at the file's position into `to`. Waits.
// Returns the number read: fewer only at the end of the file.
int web_read(int file, uint8_t* to, int count) WEB_WAITS(web_read);
// Writes `count` bytes from `from` at the file's position. Waits. Returns
// `count`. Nothing of it is in the file before the file is closed.
int web_write(int file, const uint8_t* from, int count) WEB_WAITS(web_write);
// The file's length in bytes. Waits.
double web_size(int file) WEB_WAITS(web_size);
// Closes the file, putting what was written into it. Waits. Returns 0.
int web_close(int file) WEB_WAITS(web_close);
// Lists the run's directory. Waits. Returns the number of names.
int web_list_directory() WEB_WAITS(web_list_directory);
// The listing's name `index` into `to` (UTF-8, `size` bytes with its end);
// 0 when it does not fit.
int web_listed_name(int index, char* to, int size);
// The last failure's name into `to`, `size` bytes with its end.
void web_error_name(char* to, int size);

// --- the end of the run (process_web.cc) -------------------------------------

// Drops the writers of files still open, as the system closes a program's
// files: those files stay as they were. Waits.
void web_drop_writers() WEB_WAITS(web_drop_writers);
// The run has ended with `code`; `output` (`length` bytes) is what went to
// standard output: the report line, if any.
void web_run_ended(int code, const char* output, int length);
// Waits for ever: nothing of the run goes on, and the page lets it go.
void web_wait_forever() WEB_WAITS(web_wait_forever);

}  // extern "C"
