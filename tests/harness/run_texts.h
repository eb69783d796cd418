// The texts a run shows, in code page 437, written out once for every test:
// the expected screens, the outcomes, the plain lines and each system's suite
// take them from here.
#pragma once

#include <cstdio>
#include <string>

inline const std::string kTitle = "Quorvane Magazine Issue 8 Fixer - [QRV-VLK / October 1994]";
// The banner's title line: the title between two small squares (254).
inline const std::string kFramedTitle = "\xFE " + kTitle + " \xFE";
// The rule under it: 80 horizontal lines (196), one write statement each.
inline constexpr char kRuleCharacter = '\xC4';
inline constexpr int kRuleLength = 80;

// The notice. The first text fills an 80-column row and has no line end: the
// wrap carries the sentence on to the second.
inline const std::string kNoticeFirst =
    "This little code has to be ran into the directory containing your Quorvane Issue";
inline const std::string kNoticeSecond =
    "eight. It'll fix the bug in the GUS-Support and a few other here and there...";
inline const std::string kGreeting = std::string(39, ' ') + "Happy Reading... [Quorvane-Velkran]";

// The closing lines: the patch applied, or DIR8.DAT would not open (after
// the bell).
inline const std::string kAllDoneLine = "All Done !";
inline const std::string kWrongDirectoryLine = "It seems you are not in the good directory...";

// A failure report as it reads on the screen, without its line end:
// ReportLine(2, "1234:ABCD") is "Runtime error 002 at 1234:ABCD.". The
// places a run reports are in locations.h.
inline std::string ReportLine(int code, const std::string& location) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.", code, location.c_str());
  return text;
}
// The report's line end on standard output.
inline constexpr char kReportEnd[] = "\r\n";

inline bool IsReportLine(const std::string& line) { return line.starts_with("Runtime error "); }
