// The diagnostic catalogue walked as a whole: its shape, the rows whose number,
// severity and text are fixed, and the conversions of every text against the
// arguments that its callers pass.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "diagnostics/report_internal.h"

namespace {

using riroze::DiagnosticCatalogue;
using riroze::kDiagnosticCount;

// The conversions of a text, each as written ("%d", "%lx", ...), read by a
// scanner of this test's own that accepts only what callers can supply.
std::vector<std::string> conversions_of(const char* text, bool* only_known) {
  // No entry is a prefix of another, so the order of the list does not affect which one matches.
  // Supporting a new conversion in the catalogue means adding it here.
  static const char* const kKnown[] = {"%lx", "%ld", "%d", "%s", "%i"};
  std::vector<std::string> out;
  *only_known = true;
  // Each pass starts at a percent sign and leaves `p` beyond what it examined, so the next search
  // cannot find the same one again. "GENTRAP code = 0x%lx (%ld)" gives "%lx" and then "%ld".
  for (const char* p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p, '%')) {
    bool matched = false;
    for (const char* known : kKnown) {
      if (std::strncmp(p, known, std::strlen(known)) == 0) {
        out.emplace_back(known);
        p += std::strlen(known);
        matched = true;
        break;
      }
    }
    if (!matched) {
      *only_known = false;
      // Only the percent sign is skipped, so the scan goes on and later conversions are still
      // collected. In "%%d" the first sign clears only_known and the second is then read as "%d";
      // an escaped percent therefore counts as unknown.
      ++p;
    }
  }
  return out;
}

const riroze::DiagnosticEntry* row(int32_t number) {
  // A linear search that does not rely on the rows being sorted. It gives null for a missing
  // number, so callers assert on the result before they use it.
  for (const auto& entry : DiagnosticCatalogue)
    if (entry.number == number) return &entry;
  return nullptr;
}

TEST(DiagnosticsCatalogue, RowsAreAscendingWithinRangeWithKnownConversions) {
  // The row count is pinned as a literal, so adding or removing a row needs a matching change
  // here.
  ASSERT_EQ(sizeof DiagnosticCatalogue / sizeof DiagnosticCatalogue[0], 469u);
  // Starting below zero lets a first row numbered 0 pass the strictly ascending check.
  int32_t previous = -1;
  for (int i = 0; i < kDiagnosticCount; ++i) {
    const auto& entry = DiagnosticCatalogue[i];
    SCOPED_TRACE(entry.number);
    // This check is fatal because the text is handed to strchr further down, which must not get a
    // null pointer.
    ASSERT_NE(entry.text, nullptr) << "row index " << i;
    // Strictly greater, so a repeated number fails just as a misplaced one does. Gaps are fine:
    // 469 rows are spread over the numbers 0 to 780.
    EXPECT_GT(entry.number, previous) << "row index " << i;
    EXPECT_GE(entry.number, 0);
    EXPECT_LE(entry.number, 780);
    // The two severity checks treat the constants as an ordered scale, with SEVERITY_NONE as its
    // lowest value and SEVERITY_SEVERE as its highest.
    EXPECT_GE(entry.severity, riroze::SEVERITY_NONE);
    EXPECT_LE(entry.severity, riroze::SEVERITY_SEVERE);
    bool only_known = false;
    conversions_of(entry.text, &only_known);
    EXPECT_TRUE(only_known) << entry.text;
    previous = entry.number;
  }
}

// An expected row, written out separately from the catalogue so that an accidental edit there
// shows up as a difference.
struct FixedRow {
  int32_t number;
  int32_t severity;
  const char* text;
};

// Short names keep each table row on one line; the later tests use them as well.
constexpr int32_t I = riroze::SEVERITY_INFO, W = riroze::SEVERITY_WARNING,
                  E = riroze::SEVERITY_ERROR, S = riroze::SEVERITY_SEVERE;

// Every row whose severity and text are given to the system.
const FixedRow kFixedRows[] = {
    {8, S, "internal consistency check failure, file %s, line %d"},
    {9, S, "permission to access file denied, unit %d, file %s"},
    {10, S, "cannot overwrite existing file, unit %d, file %s"},
    {24, S, "end-of-file during read, unit %d, file %s"},
    {28, S, "CLOSE error, unit %d, file %s"},
    {29, S, "file not found, unit %d, file %s"},
    {30, S, "open failure, unit %d, file %s"},
    {38, S, "error during write, unit %d, file %s"},
    {39, S, "error during read, unit %d, file %s"},
    {40, S, "recursive I/O operation, unit %d, file %s"},
    {41, S, "insufficient virtual memory"},
    {42, S, "no such device, unit %d, file %s"},
    {43, S, "file name specification error, unit %d, file %s"},
    {44, S, "inconsistent record type, unit %d, file %s"},
    {47, S, "write to READONLY file, unit %d, file %s"},
    {65, E, "floating invalid"},
    {66, S, "output statement overflows record, unit %d, file %s"},
    {67, S, "input statement requires too much data, unit %d, file %s"},
    {70, S, "integer overflow"},
    {71, S, "integer divide by zero"},
    {72, E, "floating overflow"},
    {73, E, "floating divide by zero"},
    {74, E, "floating underflow"},
    {98, S, "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    {99, S, "FORT_FMT_RECL environment variable has erroneous syntax"},
    {105, S, "there is no data-edit-descriptor to match a data-item in the I/O list, unit %d, file %s"},
    {106, S, "FORT_BLOCKSIZE environment variable has erroneous syntax"},
    {107, S, "FORT_BUFFERCOUNT environment variable has erroneous syntax"},
    {140, E, "floating inexact"},
    {141, S, "decimal overflow"},
    {142, S, "decimal divide by zero"},
    {143, S, "decimal invalid"},
    {144, S, "reserved operand"},
    {145, S, "assertion error"},
    {146, S, "null pointer error"},
    {147, S, "stack overflow"},
    {148, S, "string length error"},
    {149, S, "substring error"},
    {150, S, "range error"},
    {154, S, "array index out of bounds"},
    {155, S, "array index out of bounds for index %d"},
    {156, S, "GENTRAP code = 0x%lx (%ld)"},
    {157, S, "Program Exception - access violation"},
    {158, S, "Program Exception - datatype misalignment"},
    {159, S, "Program Exception - breakpoint"},
    {160, S, "Program Exception - single step"},
    {161, S, "Program Exception - array bounds exceeded"},
    {162, S, "Program Exception - denormal floating-point operand"},
    {163, S, "Program Exception - floating stack check"},
    {164, S, "Program Exception - integer divide by zero"},
    {165, S, "Program Exception - integer overflow"},
    {166, S, "Program Exception - privileged instruction"},
    {167, S, "Program Exception - in page error"},
    {168, S, "Program Exception - illegal instruction"},
    {169, S, "Program Exception - noncontinuable exception"},
    {170, S, "Program Exception - stack overflow"},
    {171, S, "Program Exception - invalid disposition"},
    {172, S, "Program Exception - exception code = 0x%lx (%ld)"},
    {200, E, "program aborting due to %s event"},
    {257, S, "formatted I/O to unit open for unformatted transfers, unit %d, file %s"},
    {259, S, "sequential-access I/O to unit open for direct access, unit %d, file %s"},
    {450, I, "riroze: "},
    {451, I, "riroze: info (%i): "},
    {452, I, "riroze: warning (%i): "},
    {453, I, "riroze: error (%i): "},
    {454, I, "riroze: severe (%i): "},
    {455, I, "riroze"},
    {500, S, "Message not found"},
    {504, S, "FormatMessage failed for sysmem message number %i"},
    {513, I, "Unknown"},
    {521, I, "Stop - Program terminated."},
    {522, I, "Return code "},
    {525, W, "IEEE_DIVIDE_BY_ZERO is signaling"},
    {526, W, "IEEE_INVALID is signaling"},
    {527, W, "IEEE_OVERFLOW is signaling"},
    {528, W, "IEEE_UNDERFLOW is signaling"},
    {779, I, "In parallel image %d\n"},
};

TEST(DiagnosticsCatalogue, FixedRowsHaveTheirSeverityAndExactText) {
  for (const FixedRow& fixed : kFixedRows) {
    SCOPED_TRACE(fixed.number);
    const riroze::DiagnosticEntry* entry = row(fixed.number);
    // A missing row ends the whole test, hiding the rows after it, while a wrong severity or text
    // is reported and the loop goes on.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->severity, fixed.severity);
    // The comparison covers every character, including the trailing space of row 450 and the
    // newline that ends row 779.
    EXPECT_STREQ(entry->text, fixed.text);
  }
}

// Rows that must exist though their wording is ours, with their severity.
TEST(DiagnosticsCatalogue, RowsWordedHereHaveTheirSeverity) {
  // Pairs of number and severity. The wording is not compared, so it can change freely as long as
  // its conversions still suit the expectations in the next test; row 27, for example, must keep
  // "%d" and then "%s".
  const std::pair<int32_t, int32_t> kRows[] = {
      {27, S}, {32, S}, {63, S}, {96, W}, {152, S}, {268, S}, {404, I}, {405, W}, {406, I},
      {407, W}, {501, S}, {502, S}, {503, S}, {505, S}, {613, S}, {758, S}};
  for (const auto& [number, severity] : kRows) {
    SCOPED_TRACE(number);
    const riroze::DiagnosticEntry* entry = row(number);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->severity, severity);
  }
  // Every row that names a unit is an I/O condition, and those are severe.
  for (const auto& entry : DiagnosticCatalogue) {
    // The search runs over the whole catalogue, so a new row with this phrase is held to the rule
    // without being listed anywhere.
    if (std::strstr(entry.text, "unit %d, file %s") != nullptr) {
      EXPECT_EQ(entry.severity, S) << entry.number;
    }
  }
}

// Each caller passes fixed arguments; the row's text must take exactly those,
// or none (rows raised with the unit's arguments that do not print them).
TEST(DiagnosticsCatalogue, ConversionsMatchTheArgumentsCallersPass) {
  // Order matters, because the lists are compared element by element: a unit row takes the number
  // and then the name, whereas row 8 takes a string first and a number second.
  const std::vector<std::string> kUnitArgs = {"%d", "%s"};
  const std::vector<std::string> kNone = {};
  // Groups the rows that share one list of conversions, so each list is written once for all its
  // numbers.
  struct Expectation {
    std::vector<int32_t> numbers;
    std::vector<std::string> conversions;
  };
  // Rows absent from this table are not tied to particular arguments; the first test still limits
  // them to known conversions. A row whose arguments change has to move to the matching group.
  const Expectation kExpectations[] = {
      // Raised by the record layer with (unit number, file name).
      {{9, 10, 24, 27, 28, 29, 30, 32, 38, 39, 40, 42, 43, 44, 47, 63, 66, 67, 98, 105, 257, 259,
        268, 613, 758},
       kUnitArgs},
      // Raised with the unit's arguments but printing none of them.
      {{41, 99, 106, 107, 152}, kNone},
      {{8}, {"%s", "%d"}},
      {{155}, {"%d"}},
      {{156, 172}, {"%lx", "%ld"}},
      {{200}, {"%s"}},
      {{504}, {"%i"}},
      {{502, 779}, {"%d"}},
      {{451, 452, 453, 454}, {"%i"}},
      {{450, 455, 500, 505, 513, 521, 522, 525, 526, 527, 528}, kNone},
  };
  for (const Expectation& expectation : kExpectations) {
    for (int32_t number : expectation.numbers) {
      SCOPED_TRACE(number);
      const riroze::DiagnosticEntry* entry = row(number);
      ASSERT_NE(entry, nullptr);
      bool only_known = false;
      // Equality covers count, order and spelling, so "%i" does not satisfy an expected "%d"
      // although both print an int. The only_known result is not examined here; the first test
      // does that for every row.
      EXPECT_EQ(conversions_of(entry->text, &only_known), expectation.conversions);
    }
  }
  // A text that names a unit ends with it, so the two arguments are its last.
  for (const auto& entry : DiagnosticCatalogue) {
    const char* at = std::strstr(entry.text, "unit %d, file %s");
    if (at == nullptr) continue;
    bool only_known = false;
    // Exactly two conversions are allowed, so nothing before the unit phrase may consume an
    // argument. A text such as "code %d, unit %d, file %s" would give three and fail.
    EXPECT_EQ(conversions_of(entry.text, &only_known), kUnitArgs) << entry.number;
    // `at` points to the first occurrence of the phrase and the comparison runs to the end of the
    // text, so even a full stop after "file %s" fails.
    EXPECT_STREQ(at, "unit %d, file %s") << entry.number;
  }
}

}  // namespace
