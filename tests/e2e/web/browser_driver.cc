/*
 * Talks to a child node process over two pipes: the constructor forks it and waits for its ready
 * line, Send writes one line of JSON and reads the answer up to "end", and the destructor tells it
 * to quit. Parse sorts each answer line into the result by its first word, but only gathers rows,
 * colours and blink marks in side lists. FillCells joins those into cells once the whole answer,
 * and so the screen's size, is in. A failed start stays in startError_, which Send then returns
 * without touching the pipes. Answers carry no number, so one command must be answered before the
 * next is sent.
 */
#include "browser_driver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

// One line from the driver, without its line end; false at the end of its
// output.
bool ReadLine(FILE* from, std::string& line) {
  line.clear();
  // An int, not a char, so that EOF stays distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(from)) != EOF && c != '\n') line += static_cast<char>(c);
  // An empty line in the middle returns true, and so does a last line that lacks its newline.
  return c != EOF || !line.empty();
}

// The UTF-8 of a row, one code point a cell.
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits.
    // For C3 A9, extra is 1 and the mask 0x1F, so c starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = c << 6 | (text[i + k] & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// "?" becomes -1, which no six-digit colour can be; "0000aa" becomes 170.
int Rgb(const std::string& hex) { return hex == "?" ? -1 : static_cast<int>(std::stoul(hex, nullptr, 16)); }

// Skips exactly one space after each word, so a row's own leading blanks survive: "row 3  A" with
// two words skipped gives " A". A line with too few words gives "".
std::string Rest(const std::string& line, size_t words) {
  size_t at = 0;
  for (size_t i = 0; i < words && at != std::string::npos; ++i) {
    at = line.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : line.substr(at);
}

void Parse(const std::string& line, RunResult& run, std::vector<std::string>& rows,
           std::vector<std::string>& colours, std::vector<std::string>& blink) {
  WebDetails& web = run.web;
  std::istringstream in(line);
  std::string key;
  in >> key;
  // Stores the text after a number counted from 1, growing the list as needed, so lines may come
  // in any order and a skipped number leaves an empty entry. A number that is 0 or unreadable is
  // dropped.
  const auto numbered = [&](std::vector<std::string>& into) {
    size_t n = 0;
    in >> n;
    if (n == 0) return;
    if (into.size() < n) into.resize(n);
    into[n - 1] = Rest(line, 2);
  };
  if (key == "exit-code") {
    const std::string v = Rest(line, 1);
    run.exitCode = v == "none" ? -1 : std::stoi(v);
  } else if (key == "report") {
    web.report = Rest(line, 1) == "none" ? "" : Rest(line, 1);
  } else if (key == "status") {
    web.status = Rest(line, 1);
  } else if (key == "statements") {
    in >> web.statements;
  } else if (key == "tones") {
    in >> run.bells;
  } else if (key == "flashes") {
    in >> web.flashes;
  } else if (key == "copies") {
    in >> web.copies;
  } else if (key == "permission-requests") {
    in >> web.permissionRequests;
  } else if (key == "call") {
    std::string kind;
    int n = 0;
    in >> kind >> n;
    web.calls[kind] = n;
  } else if (key == "size") {
    in >> run.screen.cols >> run.screen.rows;
  } else if (key == "cursor") {
    in >> run.screen.cursorCol >> run.screen.cursorRow;
  } else if (key == "row") {
    numbered(rows);
  } else if (key == "colours") {
    numbered(colours);
  } else if (key == "blink") {
    numbered(blink);
  } else if (key == "request") {
    web.requests.push_back(Rest(line, 1));
  } else if (key == "file") {
    std::string name, what;
    in >> name >> what;
    (what == "changed" ? web.changed : web.created).push_back(name + " " + what);
  } else if (key == "downloaded") {
    const std::string path = Rest(line, 1);
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is taken as the
    // name.
    web.downloads.emplace_back(path.substr(path.rfind('/') + 1), path);
  } else if (key == "sample") {
    std::string name;
    size_t size = 0;
    in >> name >> size;
    web.sample.emplace_back(name, size);
  } else if (key == "fault") {
    web.faults.push_back(Rest(line, 1));
  } else if (key == "said") {
    numbered(web.steps);
  } else if (key == "layout") {
    web.layout.push_back(Rest(line, 1));
  } else if (key == "installability") {
    web.installability.push_back(Rest(line, 1));
  } else if (key == "axe") {
    web.axe.push_back(Rest(line, 1));
  } else if (key == "font") {
    web.font.push_back(Rest(line, 1));
  } else if (key == "error") {
    web.error += Rest(line, 1) + "\n";
  }
}

// The rows' text and the colours into cells; a row that is not the
// screen's width leaves the dump without cells, which no screen matches.
void FillCells(RunResult& run, const std::vector<std::string>& rows,
               const std::vector<std::string>& colours, const std::vector<std::string>& blink) {
  ScreenDump& screen = run.screen;
  screen.shows = Shows::kTerminal;
  // The count of rows must match the size the driver gave, or the indexing below would not hold.
  if (screen.cols <= 0 || static_cast<int>(rows.size()) != screen.rows) return;
  std::vector<DumpCell> cells;
  for (int row = 0; row < screen.rows; ++row) {
    const std::vector<char32_t> glyphs = CodePoints(rows[row]);
    // A row with no colours line reads from an empty stream, so its cells keep the default colours
    // of DumpCell.
    std::istringstream pairs(row < static_cast<int>(colours.size()) ? colours[row] : "");
    const std::string marks = row < static_cast<int>(blink.size()) ? blink[row] : "";
    if (static_cast<int>(glyphs.size()) != screen.cols) {
      run.web.faults.push_back("row " + std::to_string(row + 1) + " holds " +
                           std::to_string(glyphs.size()) + " characters");
      return;
    }
    for (int col = 0; col < screen.cols; ++col) {
      DumpCell cell;
      cell.glyph = glyphs[col];
      std::string pair;
      pairs >> pair;
      const size_t slash = pair.find('/');
      if (slash != std::string::npos) {
        cell.fgRgb = Rgb(pair.substr(0, slash));
        cell.bgRgb = Rgb(pair.substr(slash + 1));
      }
      cell.blink = col < static_cast<int>(marks.size()) && marks[col] == '1';
      cells.push_back(cell);
    }
  }
  // Set only after every row has passed, so the dump has all its cells or none.
  screen.cells = std::move(cells);
}

}  // namespace

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

BrowserDriver::BrowserDriver(const std::string& pageDir, const std::string& engine) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    startError_ = "no pipes";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    // The child must not keep the write end of its own input, or it would never see that input end
    // when the parent closes it.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execlp("node", "node", QUORVA8_WEB_DRIVER, pageDir.c_str(), engine.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the parent's exit handlers and the stdio buffers
    // copied by fork, which exit would run and flush a second time.
    _exit(127);
  }
  // With the parent's copy of out[1] closed, a child that dies ends the output, and the loop below
  // stops instead of waiting.
  close(in[0]);
  close(out[1]);
  to_ = fdopen(in[1], "w");
  from_ = fdopen(out[0], "r");
  std::string line;
  while (ReadLine(from_, line)) {
    if (line.rfind("ready ", 0) == 0) {
      origin_ = line.substr(6);
      return;
    }
    startError_ += line + "\n";
  }
  // Reached when the output ends before a ready line, so startError_ is not empty even if the
  // child said nothing.
  startError_ = "the driver did not start (node, puppeteer-core, " + engine + "?): " + startError_;
}

BrowserDriver::~BrowserDriver() {
  if (to_ != nullptr) {
    std::fputs("{\"op\": \"quit\"}\n", to_);
    std::fclose(to_);
  }
  if (from_ != nullptr) std::fclose(from_);
  if (pid_ > 0) {
    int status = 0;
    // The browser closes within a second or two; do not wait for ever.
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
    // A child already reaped in the loop gives -1 here, not 0, so its process number is not
    // signalled again. The loop allows 100 waits of 50 ms, about five seconds.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

RunResult BrowserDriver::Send(const std::string& json) {
  RunResult run;
  if (!startError_.empty()) {
    run.web.error = startError_;
    run.log = startError_;
    return run;
  }
  std::fputs((json + "\n").c_str(), to_);
  std::fflush(to_);
  std::vector<std::string> rows, colours, blink;
  std::string line;
  while (ReadLine(from_, line)) {
    if (line == "end") {
      run.web.answered = true;
      break;
    }
    // The answer but the cells' colours, for a failure's message.
    if (line.rfind("colours ", 0) != 0 && line.rfind("blink ", 0) != 0) run.log += line + "\n";
    Parse(line, run, rows, colours, blink);
  }
  if (!run.web.answered) run.web.error += "the driver ended without an answer\n";
  // A run that waited too long for the page is one that did not end.
  run.timedOut = run.web.error.find("TimeoutError") != std::string::npos;
  // Runs after the whole answer, since "size" and the rows may come in either order.
  FillCells(run, rows, colours, blink);
  return run;
}
