// The JavaScript of each call in page_host_web.h: the program's memory read or
// written here, the rest left to the page's host object (page/run.js). Bytes
// are copied out of the heap before a wait and into it after one: the heap
// is the same one, but nothing of it may be held across a wait.
#include "systems/web/page_host_web.h"

#include <emscripten.h>

EM_JS(void, web_console_start, (int cols, int rows, int attr),
      { Module.host.consoleStart(cols, rows, attr); });
EM_JS(void, web_show_row, (int row, const uint16_t* glyphs, const uint8_t* attrs, int cols), {
  Module.host.showRow(row, HEAPU16.subarray(glyphs >> 1, (glyphs >> 1) + cols),
                      HEAPU8.subarray(attrs, attrs + cols));
});
EM_JS(void, web_show_cursor, (int col, int row, int attr, int bells),
      { Module.host.showCursor(col, row, attr, bells); });
EM_JS(int, web_statement_ended, (), { return Module.host.statementEnded() ? 1 : 0; });
EM_ASYNC_JS(void, web_give_turn, (), { await Module.host.giveTurn(); });
EM_JS(int, web_take_break, (), { return Module.host.takeBreak() ? 1 : 0; });

EM_ASYNC_JS(int, web_open, (const char* name), { return await Module.host.open(UTF8ToString(name)); });
EM_JS(void, web_seek, (int file, double position), { Module.host.seek(file, position); });
EM_ASYNC_JS(int, web_read, (int file, uint8_t* to, int count), {
  const bytes = await Module.host.read(file, count);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, to);
  return bytes.length;
});
EM_ASYNC_JS(int, web_write, (int file, const uint8_t* from, int count), {
  return await Module.host.write(file, HEAPU8.slice(from, from + count));
});
EM_ASYNC_JS(double, web_size, (int file), { return await Module.host.size(file); });
EM_ASYNC_JS(int, web_close, (int file), { return await Module.host.close(file); });
EM_ASYNC_JS(int, web_list_directory, (), { return await Module.host.listDirectory(); });
EM_JS(int, web_listed_name, (int index, char* to, int size), {
  const name = Module.host.listedName(index);
  if (lengthBytesUTF8(name) >= size) return 0;
  stringToUTF8(name, to, size);
  return 1;
});
EM_JS(void, web_error_name, (char* to, int size), { stringToUTF8(Module.host.errorName(), to, size); });

EM_ASYNC_JS(void, web_drop_writers, (), { await Module.host.dropWriters(); });
EM_JS(void, web_run_ended, (int code, const char* output, int length),
      { Module.host.runEnded(code, UTF8ToString(output, length)); });
EM_ASYNC_JS(void, web_wait_forever, (), { await Module.host.waitForever(); });
