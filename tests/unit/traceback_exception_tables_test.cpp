// The processor exception tables, walked once, and the reporter's answers on
// the paths that end before any report.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>

#include "diagnostics/exception_filter.h"
#include "diagnostics/exception_tables.h"
#include "platform/exceptions.h"
#include "support/fake_environment.h"

namespace {

using riroze::classify_exception;
using riroze::ExceptionDiagnostic;

// One expected answer: code goes in, and signal, number and floating are compared with the result.
// Signal 8 does not imply floating: 0xC000008D has signal 8 but is not a floating report.
struct MainRow {
  uint32_t code;
  int32_t signal;
  int32_t number;
  bool floating;
};

// Every row of the main table, by a usual exception code of that row.
const MainRow kMainRows[] = {
    {0x80000002, 0, 158, false}, {0x80000003, 0, 159, false}, {0x80000004, 0, 160, false},
    {0xC0000005, 11, 157, false}, {0xC0000006, 0, 167, false}, {0xC000001D, 4, 168, false},
    {0xC0000025, 0, 169, false}, {0xC0000026, 0, 171, false}, {0xC000008C, 0, 161, false},
    {0xC000008D, 8, 162, false}, {0xC000008E, 8, 73, true},    {0xC000008F, 8, 140, true},
    {0xC0000090, 8, 65, true},   {0xC0000091, 8, 72, true},    {0xC0000092, 0, 163, false},
    {0xC0000093, 8, 74, true},   {0xC0000094, 0, 164, false},  {0xC0000095, 0, 165, false},
    {0xC0000096, 0, 166, false}, {0xC00000FD, 0, 170, false},  {0xC00002B4, 8, 65, true},
    {0xC00002B5, 8, 65, true},
};

TEST(TracebackExceptionTables, EveryMainRow) {
  // Ties this list to the size of the real table, 22 rows, so a row added there without one here
  // stops the test.
  ASSERT_EQ(riroze::kExceptionRowCount, sizeof kMainRows / sizeof kMainRows[0]);
  for (const MainRow& row : kMainRows) {
    // The high half is ignored: any code with the same low half takes the row.
    for (uint32_t high : {row.code & 0xFFFF0000u, 0x40000000u, 0x00000000u}) {
      // For 0xC0000005 this tries 0xC0000005, 0x40000005 and 0x00000005, and all three must give
      // number 157 and signal 11.
      const uint32_t code = high | (row.code & 0xFFFF);
      const ExceptionDiagnostic d = classify_exception(code, 0);
      EXPECT_EQ(d.number, row.number) << std::hex << code;
      EXPECT_EQ(d.signal, row.signal) << std::hex << code;
      EXPECT_EQ(d.action == riroze::EXCEPTION_REPORT_FLOATING, row.floating) << std::hex << code;
      EXPECT_EQ(d.argc, 0) << std::hex << code;
    }
  }
}

// A code whose low half matches no row gets number 172, with that low half passed twice as
// arguments: 0xE06D7363 gives 0x7363 in both. Code 0 is unlisted too and still carries two
// arguments, both zero.
TEST(TracebackExceptionTables, UnlistedCodesReportTheirLowHalf) {
  struct Case {
    uint32_t code;
    long low;
  };
  for (const Case& c : {Case{0xE06D7363, 0x7363}, Case{0xC0000001, 1}, Case{0x8000FFFF, 0xFFFF},
                        Case{0x00000000, 0}}) {
    const ExceptionDiagnostic d = classify_exception(c.code, 0);
    EXPECT_EQ(d.number, 172) << std::hex << c.code;
    EXPECT_EQ(d.signal, 0);
    // Fatal on purpose: the arguments are read only once their count is known to be right.
    ASSERT_EQ(d.argc, 2);
    EXPECT_EQ(d.args[0], c.low);
    EXPECT_EQ(d.args[1], c.low);
  }
}

// Low half 0xAA hands the choice to the second argument, the trap number, which the tests above
// leave at 0. Each pair holds the expected number, then the signal.
TEST(TracebackExceptionTables, EveryTrapRow) {
  const std::map<int32_t, std::pair<int32_t, int32_t>> rows = {
      {-1, {70, 0}},   {-2, {71, 0}},   {-3, {72, 8}},   {-4, {73, 8}},   {-5, {74, 8}},
      {-6, {65, 8}},   {-7, {140, 8}},  {-8, {141, 0}},  {-9, {142, 0}},  {-10, {143, 0}},
      {-11, {144, 0}}, {-12, {145, 0}}, {-13, {146, 0}}, {-14, {147, 0}}, {-15, {148, 0}},
      {-16, {149, 0}}, {-17, {150, 0}}, {-18, {154, 0}}};
  for (const auto& [trap, expected] : rows) {
    const ExceptionDiagnostic d = classify_exception(0xC00000AA, trap);
    EXPECT_EQ(d.number, expected.first) << trap;
    EXPECT_EQ(d.signal, expected.second) << trap;
    EXPECT_EQ(d.argc, 0) << trap;
    // Rows -3 to -6 return after their report; -7 does not.
    EXPECT_EQ(d.action == riroze::EXCEPTION_REPORT_RETURNING, trap <= -3 && trap >= -6) << trap;
  }
  // Traps -19 to -49 share number 155 and are told apart by an index counted from 1: -19 gives 19
  // - 18 = 1, and -49 gives 31. The high half of the code is zero here, which must make no
  // difference.
  for (int32_t trap = -19; trap >= -49; --trap) {
    const ExceptionDiagnostic d = classify_exception(0x000000AA, trap);
    EXPECT_EQ(d.number, 155) << trap;
    ASSERT_EQ(d.argc, 1);
    EXPECT_EQ(d.args[0], -trap - 18) << trap;
  }
  // Values outside -1 to -49 fall to number 156 and are passed through with their sign. The last
  // one is the smallest int32_t, written as a subtraction because 2147483648 does not fit an int
  // and a wider literal would break the type deduction of this list.
  for (int32_t trap : {0, 1, -50, 77, -2147483647 - 1}) {
    const ExceptionDiagnostic d = classify_exception(0xC00000AA, trap);
    EXPECT_EQ(d.number, 156) << trap;
    ASSERT_EQ(d.argc, 2);
    EXPECT_EQ(d.args[0], trap);
    EXPECT_EQ(d.args[1], trap);
  }
}

// The reporter's exits that come before any report: FOR_IGNORE_EXCEPTIONS,
// and a handler that the program installed for the row's signal.
void program_fpe_handler(int) {}

TEST(TracebackExceptionReporter, DefersWithoutReporting) {
  riroze::ExceptionRecord record = {};
  record.code = 0xC000008E;
  riroze::ProcessorContext context = {};
  riroze::ExceptionInfo info = {&record, &context};
  // Neither -1 nor 99 is an expected answer, so the zeros checked after the first call show that
  // the filter wrote both outputs.
  int signal_number = -1;
  riroze::platform::SignalAction action = 99;

  test_support::FakeEnvironment env;
  env.set("FOR_IGNORE_EXCEPTIONS", "yes");
  EXPECT_EQ(riroze::exception_report_filter(&info, &signal_number, &action), 0);
  EXPECT_EQ(signal_number, 0);
  EXPECT_EQ(action, 0u);
  // Must come before the second half, or the variable would still decide the outcome and the
  // handler would never be looked at.
  env.unset("FOR_IGNORE_EXCEPTIONS");

  // Code 0xC000008E belongs to a row with signal 8, which is SIGFPE on Linux, so this handler is
  // the one the filter should find. The previous action is kept so that the last line can put it
  // back.
  void (*previous)(int) = std::signal(SIGFPE, &program_fpe_handler);
  EXPECT_EQ(riroze::exception_report_filter(&info, &signal_number, &action), 0);
  EXPECT_EQ(signal_number, 8);
  EXPECT_EQ(action, reinterpret_cast<riroze::platform::SignalAction>(&program_fpe_handler));
  // Reading the action left it in place.
  EXPECT_EQ(std::signal(SIGFPE, previous), &program_fpe_handler);
}

}  // namespace
