// The one check that decides whether a localized text may be used as a format,
// for catalogue texts and support texts alike. Two rules used to exist: the
// diagnostics one compared conversions byte for byte but let %n and the I64
// forms through; the support one rejected %n but took any two conversions of
// the same argument class as the same. The rows after the first group are
// where they differed; the comment gives (diagnostics rule, support rule).
#include <gtest/gtest.h>

#include "diagnostics/conversions.h"

namespace {

TEST(DiagnosticsConversions, OneStrictRuleForEveryLocalizedFormat) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  const Row kRows[] = {
      // Both old rules agreed.
      {"fin, unite %d, fichier %s", "end-of-file, unit %d, file %s", true},
      {"Code %d", "Fehler %d", true},
      {"fichier %s, unite %d", "unit %d, file %s", false},  // reordered
      {"%d %s", "%s %d", false},
      {"%d", "%s", false},
      {"%p", "%s", false},
      {"100%% de %d", "%d", true},  // %% is text
      {"no conversion", "100%% sure", true},
      {"plain", "", true},
      {"%d", "", false},             // one more
      {"%d", "%d %s", false},        // one fewer
      {"%d %n", "%d", false},
      {"0x%lx (%ld)", "code 0x%lx (%ld)", true},
      {"%lx:%lx", "%lx %lx", true},
      {"%ld", "%d", false},  // length differs
      {"%lld %hhd %zu %Lf", "%lld %hhd %zu %Lf", true},
      {"%-+ #0d", "%-+ #0d", true},
      {"%.*s", "%.*s", true},
      {"%*d", "%d", false},  // '*' takes an argument
      {"%1$d", "%1$d", false},  // positional
      {"trailing %", "trailing", false},  // malformed
      {"ends in %", "ends in %", false},
      {"%q", "%q", false},
      // Where they differed.
      {"%d%n", "%d%n", false},              // (same, not same)
      {"%I64d", "%I64d", false},            // (same, not same)
      {"%Id", "%Id", false},                // (same, not same)
      {"%5d", "%d", false},                 // (not same, same)
      {"%5.2f and %-8s", "%f and %s", false},  // (not same, same)
      {"%x", "%d", false},                  // (not same, same)
      {"%c", "%d", false},                  // (not same, same)
      {"%'d", "%'d", false},                // (not same, same)
      {"%hhhd", "%hhhd", false},            // (not same, same)
  };
  for (const Row& row : kRows) {
    EXPECT_EQ(riroze::diag::same_conversions(row.a, row.b), row.same) << row.a << " | " << row.b;
    EXPECT_EQ(riroze::diag::same_conversions(row.b, row.a), row.same) << row.b << " | " << row.a;
  }
}

}  // namespace
