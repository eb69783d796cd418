// The code a failure reports for each errno, against one table, and that
// table against the README's "Report codes" and the man page's list, so
// that neither the code nor the documents can change alone.
#include <cerrno>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_tables.h"
#include "magazine_fixture.h"
#include "systems/posix/error_codes_posix.h"

namespace {

constexpr uint16_t kAnyOther = 162;

struct ErrnoRow {
  const char* name;
  int error;
  uint16_t onRead;
  uint16_t onWrite;
  uint16_t onOther;
};

#define EVERYWHERE(error, code) {#error, error, code, code, code}

const ErrnoRow kErrnoRows[] = {
    EVERYWHERE(ENOENT, 2),
    EVERYWHERE(ENOTDIR, 3),
    EVERYWHERE(ENAMETOOLONG, 3),
    EVERYWHERE(ELOOP, 3),
    EVERYWHERE(EMFILE, 4),
    EVERYWHERE(ENFILE, 4),
    EVERYWHERE(EACCES, 5),
    EVERYWHERE(EPERM, 5),
    EVERYWHERE(EISDIR, 5),
    EVERYWHERE(ETXTBSY, 5),
    EVERYWHERE(ENOSPC, 101),
    EVERYWHERE(EFBIG, 101),
    EVERYWHERE(EDQUOT, 101),
    EVERYWHERE(EROFS, 150),
    EVERYWHERE(ENXIO, 152),
    EVERYWHERE(ENODEV, 152),
    {"EIO", EIO, 161, 160, 162},
    // Any other errno: a few the system could give.
    EVERYWHERE(EBADF, kAnyOther),
    EVERYWHERE(EINVAL, kAnyOther),
    EVERYWHERE(EAGAIN, kAnyOther),
    EVERYWHERE(ENOMEM, kAnyOther),
    EVERYWHERE(ESPIPE, kAnyOther),
    EVERYWHERE(EOVERFLOW, kAnyOther),
    EVERYWHERE(ESTALE, kAnyOther),
    EVERYWHERE(ENOLCK, kAnyOther),
};

#undef EVERYWHERE

constexpr Transfer kTransfers[] = {Transfer::kRead, Transfer::kWrite, Transfer::kOther};

const char* TransferName(Transfer transfer) {
  switch (transfer) {
    case Transfer::kRead:
      return "read";
    case Transfer::kWrite:
      return "write";
    case Transfer::kOther:
      return "other";
  }
  return "?";
}

uint16_t CodeFor(const ErrnoRow& row, Transfer transfer) {
  switch (transfer) {
    case Transfer::kRead:
      return row.onRead;
    case Transfer::kWrite:
      return row.onWrite;
    case Transfer::kOther:
      return row.onOther;
  }
  return 0;
}

const ErrnoRow* FindRow(const std::string& name) {
  for (const ErrnoRow& row : kErrnoRows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

TEST(DosCodeFor, GivesTheTablesCode) {
  for (const ErrnoRow& row : kErrnoRows) {
    for (const Transfer transfer : kTransfers) {
      EXPECT_EQ(DosCodeFor(row.error, transfer), CodeFor(row, transfer))
          << row.name << " on " << TransferName(transfer);
    }
  }
}

// Each errno name a document gives, with its code for each transfer; a
// name without "on a read" or "on a write" after it holds for every
// transfer the document does not name for it otherwise.
struct DocumentedCodes {
  std::map<std::string, std::map<Transfer, uint16_t>> specific;
  std::map<std::string, uint16_t> anywhere;
  int anyOther = -1;  // the code of the row for "any other errno"
};

// What a document says of the errno names (doc_tables.h reads the README's
// table and the man page's list alike).
DocumentedCodes ErrnoCodes(const std::vector<NamedCode>& said) {
  DocumentedCodes codes;
  for (const NamedCode& c : said) {
    const uint16_t code = static_cast<uint16_t>(c.code);
    if (c.name == kAnyOtherName) {
      codes.anyOther = code;
    } else if (!std::regex_match(c.name, std::regex("E[A-Z0-9]+"))) {
      continue;
    } else if (c.on == "read") {
      codes.specific[c.name][Transfer::kRead] = code;
    } else if (c.on == "write") {
      codes.specific[c.name][Transfer::kWrite] = code;
    } else {
      codes.anywhere[c.name] = code;
    }
  }
  return codes;
}

void ExpectAgreesWithTheTable(const DocumentedCodes& said, const std::string& document) {
  ASSERT_FALSE(said.anywhere.empty()) << "no errno names in " << document;
  std::map<std::string, bool> named;
  for (const auto& [name, byTransfer] : said.specific) named[name] = true;
  for (const auto& [name, code] : said.anywhere) named[name] = true;
  for (const auto& [name, unused] : named) {
    const ErrnoRow* row = FindRow(name);
    if (row == nullptr) {
      ADD_FAILURE() << "`" << name << "` is in " << document << " but not in this test's table";
      continue;
    }
    for (const Transfer transfer : kTransfers) {
      int code = -1;
      if (auto it = said.specific.find(name); it != said.specific.end()) {
        if (auto t = it->second.find(transfer); t != it->second.end()) code = t->second;
      }
      if (auto it = said.anywhere.find(name); code < 0 && it != said.anywhere.end()) {
        code = it->second;
      }
      EXPECT_EQ(code, CodeFor(*row, transfer))
          << document << "'s code for " << name << " on " << TransferName(transfer);
    }
  }
  EXPECT_EQ(said.anyOther, kAnyOther) << document << "'s code for any other errno";
  // A code of its own that the document does not show is a document out of date.
  for (const ErrnoRow& row : kErrnoRows) {
    if (named.count(row.name) != 0) continue;
    for (const Transfer transfer : kTransfers) {
      EXPECT_EQ(CodeFor(row, transfer), kAnyOther)
          << row.name << " has a code of its own but is not in " << document;
    }
  }
}

TEST(DosCodeFor, AgreesWithTheReadme) {
  const std::string section = MarkdownSection(ReadFileBytes(QUORVA8_README), "### Report codes");
  ASSERT_FALSE(section.empty()) << "no \"### Report codes\" in " << QUORVA8_README;
  ExpectAgreesWithTheTable(ErrnoCodes(TableCodes(section)), "the README's table");
}

TEST(DosCodeFor, AgreesWithTheManPage) {
  const std::string page = ReadFileBytes(QUORVA8_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << "cannot read " << QUORVA8_MAN_PAGE;
  ExpectAgreesWithTheTable(ErrnoCodes(ManPageCodes(page, "Codes from the system:")), "the man page");
}

}  // namespace
