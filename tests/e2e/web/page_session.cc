/*
 * Turns a PageRun into one JSON command for the browser driver and judges the answer. PageFaultsOf
 * maps a file fault to the browser calls and DOMException names that can make it, and CommandOf
 * picks one of them unless the run brings its own. Clean looks for what no run may do, while
 * PageEndFaults compares the end of the run with the expected outcome. WebSystem hands these
 * functions to the shared tests, with all its runs going through the one Chromium.
 */
#include "page_session.h"

#include <map>
#include <set>

#include "magazine_fixture.h"
#include "page_words.h"
#include "run_texts.h"

BrowserDriver& Chromium() {
  // Started at the first call and kept until the process exits, when its destructor closes the
  // browser.
  static BrowserDriver driver(QUORVA8_WEB_DIR);
  return driver;
}

const SystemRules& WebRules() { return RulesNamed("Web"); }

std::vector<BrowserCall> BrowserCallsOf(const NormalCall& call) {
  return SystemCallsOf(WebRules(), call);
}

std::string PageFaultName(const PageFault& f) {
  // Built from the call, its number and the error alone, without the spaces and "#" of Describe,
  // because gtest takes only letters, digits and underscores in a parameter's name.
  return f.call.name + std::to_string(f.call.nth) + (f.cut >= 0 ? "Nothing" : f.error);
}

std::string Describe(const PageFault& f) {
  return f.call.name + " #" + std::to_string(f.call.nth) +
         (f.cut >= 0 ? " sees FIXING.DAT end at " + std::to_string(f.cut) : " fails: " + f.error);
}

namespace {

// The DOMException names the page takes for each error (error_codes_web.cc):
// access denied from the browser's refusal and from a file another tab
// holds; any name the page does not know is a general failure.
std::vector<std::string> DomErrorsOf(Error error) {
  switch (error) {
    case Error::kNotFound: return {"NotFoundError"};
    case Error::kAccessDenied: return {"NotAllowedError", "NoModificationAllowedError"};
    case Error::kDiskFull: return {"QuotaExceededError"};
    case Error::kDeviceFault: return {"NotReadableError"};
    // An error with no name here gives no ways at all. kMovesNothing also lands here, but
    // PageFaultsOf deals with it before asking.
    default: return {};
  }
}

std::string KeyName(BreakKey key) { return key == BreakKey::kCtrlBreak ? "Pause" : "KeyC"; }

// The key event's fields besides Ctrl, for the hooks to make it.
std::string KeyEventJson(BreakKey key) {
  switch (key) {
    case BreakKey::kCtrlC: return R"({"key": "c", "code": "KeyC"})";
    case BreakKey::kCtrlBreak: return R"({"key": "Pause", "code": "Pause"})";
    case BreakKey::kCtrlAltC: return R"({"key": "c", "code": "KeyC", "altKey": true})";
    case BreakKey::kAltGrC: return R"({"key": "ć", "code": "KeyC", "altKey": true})";
  }
  // Reached only by a value outside the enum. With no default in the switch, a compiler can warn
  // of a key added there and not here.
  return "{}";
}

bool IsBreak(BreakKey key) { return key == BreakKey::kCtrlC || key == BreakKey::kCtrlBreak; }

// Leaves out the braces so that callers can add fields of their own to the same object.
std::string CallJson(const BrowserCall& call) {
  return "\"call\": " + Json(call.name) + ", \"nth\": " + std::to_string(call.nth);
}

std::string FaultJson(const PageFault& f) {
  // A cut of 0 or more wins over the error, so the error may then be empty.
  return "{" + CallJson(f.call) +
         (f.cut >= 0 ? ", \"cut\": " + std::to_string(f.cut) : ", \"error\": " + Json(f.error)) + "}";
}

// The driver's command for the run (driver.mjs, "run").
std::string CommandOf(const PageRun& r) {
  // Options are added only when set, so a plain run sends just "op" and "dir".
  std::string json = "{\"op\": \"run\", \"dir\": " + Json(r.request.dir);
  std::optional<PageFault> fault = r.fault;
  if (!fault && r.request.fault) {
    const std::vector<PageFault> ways = PageFaultsOf(*r.request.fault);
    const size_t way = static_cast<size_t>(r.request.faultWay);
    // A way past the end of the list leaves the run without a fault, as does a fault the web
    // cannot give.
    if (way < ways.size()) fault = ways[way];
  }
  if (fault) json += ", \"fault\": " + FaultJson(*fault);
  // The name used where the key is pressed for real; the break at a statement sends the event
  // fields of KeyEventJson instead.
  const std::string key = Json(KeyName(r.key));
  if (r.breakAtStatement > 0) {
    json += ", \"breakAtStatement\": " + std::to_string(r.breakAtStatement) + ", \"breakKey\": " + KeyEventJson(r.key);
    if (!IsBreak(r.key)) json += ", \"notABreak\": true";
  }
  if (r.holdForKey) json += ", \"holdForKey\": {" + CallJson(*r.holdForKey) + ", \"key\": " + key + "}";
  if (r.slowStatementsMs > 0) json += ", \"slowStatementsMs\": " + std::to_string(r.slowStatementsMs);
  if (r.pressAfterStatement > 0) {
    json += ", \"pressAfterStatement\": {\"n\": " + std::to_string(r.pressAfterStatement) +
            ", \"key\": " + key + "}";
  }
  if (r.again > 0) json += ", \"again\": " + std::to_string(r.again);
  if (r.askPermission) json += ", \"permission\": \"prompt\"";
  if (r.revokeBeforeAgain) json += ", \"revokeBeforeAgain\": true";
  if (r.copyKeys) json += ", \"copyKeys\": true";
  return json + "}";
}

// The statements a run made before it ended: every one, or the notice's
// when a report followed the notice.
int StatementsBefore(const std::string& lastLine) {
  return IsReportLine(lastLine) ? kNoticeStatements : kRunStatements;
}

}  // namespace

std::vector<PageFault> PageFaultsOf(const FileFault& fault) {
  const NormalCall* call = FindNormalCall(fault.op, fault.file, fault.nth);
  if (call == nullptr || !CanFail(WebRules(), *call, fault.error)) return {};
  const std::vector<BrowserCall> calls = BrowserCallsOf(*call);
  // The file is cut at the offset where the n-th row's block starts, so that read finds nothing
  // left. nth counts from 1, the table from 0.
  if (fault.error == Error::kMovesNothing) {
    // The only file read is FIXING.DAT, its n-th read the n-th row's block.
    return {{calls.front(), "", kTable[fault.nth - 1].source}};
  }
  // The order matters, since faultWay is an index into this list: all names at the first call,
  // then all at the next. With two calls and access denied's two names, way 2 is the second call
  // with NotAllowedError.
  std::vector<PageFault> ways;
  for (const BrowserCall& at : calls) {
    for (const std::string& error : DomErrorsOf(fault.error)) ways.push_back({at, error});
  }
  return ways;
}

RunResult RunPage(BrowserDriver& browser, const PageRun& run) {
  return browser.Send(CommandOf(run));
}

testing::AssertionResult Clean(const RunResult& run, const std::string& origin) {
  const WebDetails& web = run.web;
  // Every complaint is gathered before returning, so one failure message shows them all.
  std::string wrong;
  if (!web.answered || !web.error.empty()) wrong += "driver: " + web.error;
  for (const std::string& fault : web.faults) wrong += "fault: " + fault + "\n";
  for (const std::string& url : web.requests) {
    // data: and blob: are the browser's own, no request at all.
    if (url.rfind("data:", 0) == 0 || url.rfind("blob:", 0) == 0) continue;
    // The slash ends the port: without it an origin on port 80 would also match one on port 8080.
    if (url.rfind(origin + "/", 0) != 0) wrong += "a request to another origin: " + url + "\n";
  }
  // An empty list would pass the loop above without proving anything.
  if (web.requests.empty()) wrong += "no request seen at all (not even the page's own)\n";
  for (const std::string& name : web.created) wrong += "the run made or took away " + name + "\n";
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the driver said:\n" << run.log;
}

std::string PageEndFaults(const RunResult& run, const Outcome& c) {
  const WebDetails& web = run.web;
  std::string wrong;
  // A last line that is no report must leave data-report empty; the driver's "none" has already
  // been read as "".
  const std::string report = IsReportLine(c.lastLine) ? c.lastLine : "";
  if (web.report != report) wrong += "data-report is \"" + web.report + "\", not \"" + report + "\"\n";
  // Compares only whether there was a flash and a bell, not how many of each.
  if ((web.flashes > 0) != (c.bells > 0)) {
    wrong += std::to_string(web.flashes) + " flashes for " + std::to_string(c.bells) + " bells\n";
  }
  if (web.statements != StatementsBefore(c.lastLine)) {
    wrong += std::to_string(web.statements) + " statements, not " +
             std::to_string(StatementsBefore(c.lastLine)) + "\n";
  }
  const testing::AssertionResult words = SaysWhatHappened(web.status, c.lastLine, c.files);
  if (!words) wrong += std::string(words.message()) + "\n";
  const std::string why = WordsForOutcome(c.name);
  // An outcome with no words of its own gives "" and is not checked here.
  if (!why.empty() && web.status.find(why) == std::string::npos) {
    wrong += "not said: " + why + "; the page said: " + web.status + "\n";
  }
  return wrong;
}

SystemUnderTest WebSystem() {
  SystemUnderTest system;
  system.name = "Web";
  system.rules = &RulesNamed("Web");
  // The other PageRun fields keep their defaults, so a fault in the request is made in the way its
  // faultWay chooses.
  system.run = [](const RunRequest& request) { return RunPage(Chromium(), {.request = request}); };
  // A read-only file is one the browser will not let the page write: the
  // driver refuses the permission for a name without write bits, whoever
  // runs the suite.
  system.readOnly = ReadOnlyBy::kUnprivilegedRun;
  system.colours = Colours::kPcRgb;
  // The declared std::string copies the message before the local result is destroyed; a deduced
  // return type would be a pointer into it.
  system.check = [](const RunResult& run) -> std::string {
    const testing::AssertionResult clean = Clean(run, Chromium().Origin());
    return clean ? "" : clean.message();
  };
  system.checkEnd = PageEndFaults;
  // Keeps the order of PageFaultsOf, so the position of a name here is the faultWay that runs it.
  system.faultWays = [](const FileFault& fault) {
    FaultWays ways{.ways = {}};
    for (const PageFault& way : PageFaultsOf(fault)) ways.ways.push_back(PageFaultName(way));
    return ways;
  };
  system.cannot = {
      {Behaviour::kCaughtStdout,
       "a page has no standard output to catch: the report is written on the screen, as DOS "
       "writes it without a redirection, and given with the exit code"},
      {Behaviour::kFullDisk,
       "the page's files are in the browser's storage, not on a disk of the machine that can "
       "fill up; the browser's QuotaExceededError at each of its calls is in the web's faults"},
      {Behaviour::kWithoutConsole, "a page is its console: there is no run without one"},
      {Behaviour::kWords,
       "a page is given no words: the reader picks the folder and presses Run, and there is no "
       "command line to ask for help or the version, or to hold words it ignores"},
  };
  return system;
}
