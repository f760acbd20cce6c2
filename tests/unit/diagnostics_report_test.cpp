// Composition and disposition of reports, with the outside world faked: the
// report line, truncation, the fallback buffers, the traceback and trap
// conditions, the log file and display switches, the FORT0 redirection and
// the localized message module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "diagnostics_fake_io.h"
#include "runtime/environment_variables.h"

namespace diagnostics_test {
namespace {

using riroze::issue_diagnostic;

class DiagnosticsReport : public DiagnosticsFixture {};

TEST_F(DiagnosticsReport, ReportLineIsPrefixTextAndCrLf) {
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  returns_after_severe();
  struct Case {
    int32_t number;
    const char* expected;
  };
  const Case kCases[] = {
      {0, "riroze: no error\r\n"},  // severity 0: no number
      {513, "riroze: info (513): Unknown\r\n"},
      {525, "riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\r\n"},
      {41, "riroze: severe (41): insufficient virtual memory\r\n"},
      {65536 + 525, "riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\r\n"},  // low 16 bits
      {201, "riroze: severe (201): Message not found\n\r\n"},  // absent: severe, extra LF
      {0x7FFF0000 + 201, "riroze: severe (201): Message not found\n\r\n"},
  };
  for (const Case& c : kCases) {
    world().err.clear();
    issue_diagnostic(c.number, 0);
    EXPECT_EQ(world().err, c.expected) << c.number;
  }
}

TEST_F(DiagnosticsReport, ArgumentsFillTheTextAndLongResultsAreCut) {
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  returns_after_severe();
  issue_diagnostic(24, 2, 5, "CONIN$");
  issue_diagnostic(200, 1, "control-C");
  issue_diagnostic(8, 2, "exit_handler", 397);
  issue_diagnostic(172, 2, 0x7363L, 0x7363L);
  EXPECT_EQ(world().err,
            "riroze: severe (24): end-of-file during read, unit 5, file CONIN$\r\n"
            "riroze: error (200): program aborting due to control-C event\r\n"
            "riroze: severe (8): internal consistency check failure, file exit_handler, line 397\r\n"
            "riroze: severe (172): Program Exception - exception code = 0x7363 (29539)\r\n");

  // The formatted text keeps its first 394 characters.
  world().err.clear();
  const std::string name(600, 'n');
  issue_diagnostic(29, 2, 5, name.c_str());
  const std::string text = ("file not found, unit 5, file " + name).substr(0, 394);
  EXPECT_EQ(world().err, "riroze: severe (29): " + text + "\r\n");
}

TEST_F(DiagnosticsReport, ExactSizeBufferWhenTheReportBufferIsMissing) {
  // Only the first allocation fails: the next one is the exact-size buffer.
  struct FailFirst {
    static void* allocate(std::size_t size) {
      world().allocations.push_back(size);
      return world().allocations.size() == 1 ? nullptr : std::malloc(size);
    }
  };
  riroze::diag::ReportIo io = kFakeIo;
  io.allocate = &FailFirst::allocate;
  riroze::diag::set_report_io(&io);

  issue_diagnostic(200, 1, "control-BREAK");
  ASSERT_EQ(world().allocations.size(), 2u);
  EXPECT_EQ(world().allocations[0], riroze::kReportBufferSize);
  const std::string text = "program aborting due to control-BREAK event";
  EXPECT_EQ(world().allocations[1], std::string("riroze: error (%i): ").size() + text.size() + 21);
  // Same line; no traceback without the full buffer.
  EXPECT_EQ(world().err, "riroze: error (200): " + text + "\r\n");
  EXPECT_EQ(world().tracebacks, 0);
}

TEST_F(DiagnosticsReport, MemoryLineAloneWhenNoBufferAtAll) {
  world().fail_allocations_from = 0;
  issue_diagnostic(525, 0);
  EXPECT_EQ(world().err, "insufficient memory for the riroze message buffer of diagnostic 525\n");
}

TEST_F(DiagnosticsReport, TracebackFollowsErrorsSevereAndTheListedRows) {
  struct Case {
    int32_t number;
    int return_after_report;
    const char* trace_off;  // FOR_DISABLE_STACK_TRACE, or null
    bool traced;
  };
  const Case kCases[] = {
      {525, 0, nullptr, false},  // warning
      {525, 1, nullptr, true},   // warning inside an exception report
      {404, 0, nullptr, true},   // info row that always carries one
      {407, 0, nullptr, true},
      {513, 0, nullptr, false},
      {200, 0, nullptr, true},   // error
      {200, 0, "yes", false},
      {200, 0, "0", true},
      {24, 1, nullptr, true},    // severe (returning)
      {24, 1, "1", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    world().err.clear();
    world().tracebacks = 0;
    context_->return_after_report = c.return_after_report;
    if (c.trace_off != nullptr) {
      env.set("FOR_DISABLE_STACK_TRACE", c.trace_off);
    } else {
      env.unset("FOR_DISABLE_STACK_TRACE");
    }
    issue_diagnostic(c.number, 0);
    EXPECT_EQ(world().tracebacks, c.traced ? 1 : 0);
    // The traceback text is written with the report, behind its line.
    EXPECT_EQ(world().err.size() >= 8 && world().err.substr(world().err.size() - 8) == "\r\nTRACE\n",
              c.traced);
  }
  // Without an ExceptionContext there is no traceback at all.
  riroze::ExceptionContext* context = riroze::g_runtime.exception_context.exchange(nullptr);
  world().tracebacks = 0;
  env.unset("FOR_DISABLE_STACK_TRACE");
  issue_diagnostic(200, 1, "control-C");
  EXPECT_EQ(world().tracebacks, 0);
  riroze::g_runtime.exception_context.store(context);
}

// The trap follows only a debugger that is really attached; the environment's
// debugger variables alone never trap.
TEST_F(DiagnosticsReport, BreakpointTrapOnlyUnderAnAttachedDebugger) {
  struct Case {
    bool attached;
    const char* variable;  // set to "1", or null
    int32_t number;
    int return_after_report;
    int traps;
  };
  const Case kCases[] = {
      {true, nullptr, 200, 0, 1},
      {false, "FOR__IS_DEBUGGER_PRESENT", 200, 0, 0},
      {false, "FOR_DEBUGGER_IS_PRESENT", 200, 0, 0},
      {true, nullptr, 525, 0, 0},  // warnings never trap
      {true, nullptr, 200, 1, 0},  // an exception report hands on to the debugger itself
  };
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    world().traps = 0;
    world().debugger = c.attached;
    context_->return_after_report = c.return_after_report;
    if (c.variable != nullptr) env.set(c.variable, "1");
    issue_diagnostic(c.number, 1, "control-C");
    EXPECT_EQ(world().traps, c.traps);
    if (c.variable != nullptr) env.unset(c.variable);
  }
}

TEST_F(DiagnosticsReport, DisplaySwitchAndLogFile) {
  struct Case {
    const char* value;
    bool displayed;
  };
  const Case kCases[] = {{"1", false},  {"yes", false}, {"True", false}, {"0", true},
                         {"no", true},  {"00", true},   {"1a", true},    {"", true}};
  env.set("FOR_DIAGNOSTIC_LOG_FILE", "/logs/run.log");
  const std::string line = "riroze: warning (526): IEEE_INVALID is signaling\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    world().err.clear();
    world().text_logs.clear();
    env.set("FOR_DISABLE_DIAGNOSTIC_DISPLAY", c.value);
    issue_diagnostic(526, 0);
    EXPECT_EQ(world().err, c.displayed ? line : "");
    EXPECT_EQ(world().text_logs["/logs/run.log"], line);  // logged either way
  }
}

TEST_F(DiagnosticsReport, StackOverflowReportIsWrittenRaw) {
  env.set("FOR_DIAGNOSTIC_LOG_FILE", "/logs/run.log");
  const char report[] = "riroze: severe (170): Program Exception - stack overflow\r\n";
  riroze::write_report(report, sizeof report - 1, 170);
  EXPECT_EQ(world().raw_err, report);
  EXPECT_EQ(world().raw_logs["/logs/run.log"], report);
  EXPECT_EQ(world().err, "");
  EXPECT_TRUE(world().text_logs.empty());
}

TEST_F(DiagnosticsReport, UnopenableLogLeavesTheDisplayAlone) {
  env.set("FOR_DIAGNOSTIC_LOG_FILE", "/missing/dir/run.log");
  world().log_opens = false;
  issue_diagnostic(527, 0);
  EXPECT_EQ(world().err, "riroze: warning (527): IEEE_OVERFLOW is signaling\r\n");
}

TEST_F(DiagnosticsReport, Fort0RedirectsTheErrorStreamOnce) {
  env.set("FORT0", "/logs/unit0.txt");
  issue_diagnostic(525, 0);
  issue_diagnostic(526, 0);
  ASSERT_EQ(world().reopened.size(), 1u);
  EXPECT_EQ(world().reopened[0], "/logs/unit0.txt");

  riroze::diag::reset_error_stream_redirection();
  world().reopened.clear();
  env.set("FORT0", "");  // an empty name redirects nothing
  issue_diagnostic(525, 0);
  EXPECT_TRUE(world().reopened.empty());
}

// The error stream goes where unit 0 goes: the blanks around FORT0's name are
// not part of it, as for FORT5 and FORT6.
TEST_F(DiagnosticsReport, Fort0BlanksAreDroppedAsForEveryUnitName) {
  struct Case {
    const char* value;
    const char* reopened;  // null: no redirection
  };
  const Case cases[] = {
      {" /logs/unit0.txt", "/logs/unit0.txt"},
      {"/logs/unit0.txt   ", "/logs/unit0.txt"},
      {"  /logs/a b.txt  ", "/logs/a b.txt"},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    riroze::diag::reset_error_stream_redirection();
    world().reopened.clear();
    env.set("FORT0", c.value);
    issue_diagnostic(525, 0);
    if (c.reopened == nullptr) {
      EXPECT_TRUE(world().reopened.empty());
    } else {
      ASSERT_EQ(world().reopened.size(), 1u);
      EXPECT_EQ(world().reopened[0], c.reopened);
    }
  }
}

// Windows: FORT0 and the log file are named by the wide environment's value,
// in the name form, never by the narrow copy that the ANSI code page made of
// it (a look-alike, or "?"); a value of blanks only, or one too long to be
// read, names no file.
TEST_F(DiagnosticsReport, Fort0AndTheLogAreNamedByTheWideEnvironment) {
  struct Case {
    const char* narrow;  // code page 932 or 1252 made this of the value
    const char* value;   // the wide environment's, in the name form
    const char* named;   // null: no file
  };
  const std::string too_long(riroze::kEnvNameBytes, 'x');
  const Case cases[] = {
      {"cafe.txt", "café.txt", "café.txt"},     // 932
      {"??.txt", "한국.txt", "한국.txt"},        // 932 and 1252
      {"a\\b.txt", "a＼ｂ.txt", "a＼ｂ.txt"},  // 1252
      {"  ", "  ", nullptr},
      {"x", too_long.c_str(), nullptr},
  };
  const std::string line = "riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrow);
    riroze::diag::reset_error_stream_redirection();
    world().reopened.clear();
    world().text_logs.clear();
    for (const char* variable : {"FORT0", "FOR_DIAGNOSTIC_LOG_FILE"}) {
      env.set(variable, c.narrow);
      env.set_name_form(variable, c.value);
    }
    issue_diagnostic(525, 0);
    if (c.named == nullptr) {
      EXPECT_TRUE(world().reopened.empty());
      EXPECT_TRUE(world().text_logs.empty());
    } else {
      ASSERT_EQ(world().reopened.size(), 1u);
      EXPECT_EQ(world().reopened[0], c.named);
      ASSERT_EQ(world().text_logs.size(), 1u);
      EXPECT_EQ(world().text_logs[c.named], line);
    }
  }
}

TEST_F(DiagnosticsReport, MessageTargetIsFilledCutOrPadded) {
  char target[12];
  riroze::diag::set_message_target(target, sizeof target);
  issue_diagnostic(527, 0);
  EXPECT_EQ(std::string(target, sizeof target), "IEEE_OVERFLO");
  char wide[40];
  riroze::diag::set_message_target(wide, sizeof wide);
  issue_diagnostic(513, 0);
  EXPECT_EQ(std::string(wide, sizeof wide), "Unknown" + std::string(33, ' '));
  riroze::diag::clear_message_target();
}

// The localized module: identifiers 0x80000000 plus the number, language
// 0x409, a final CR LF removed; a text is a format only when its conversions
// are the built-in text's.
class DiagnosticsLocalized : public DiagnosticsFixture {
 protected:
  void SetUp() override {
    DiagnosticsFixture::SetUp();
    env.set("FOR_DISABLE_STACK_TRACE", "1");
    returns_after_severe();
    FakeWorld& w = world();
    w.module_present = true;
    w.module_texts[0x80000000u + 454] = "riroze: grave (%i): \r\n";
    w.module_texts[0x80000000u + 453] = "riroze: erreur (%s): \r\n";  // wrong conversion
    w.module_texts[0x80000000u + 24] = "fin de fichier, unite %d, fichier %s\r\n";
    w.module_texts[0x80000000u + 39] = "erreur de lecture, fichier %s, unite %d\r\n";  // reordered
    w.module_texts[0x80000000u + 41] = "memoire 100%n epuisee";  // data when there are no arguments
    w.module_texts[0x80000000u + 38] = std::string(393, 'x') + "\r\n";  // one too long to copy
    w.module_texts[0x80000000u + 528] = std::string(392, 'y') + "\r\n";  // the longest that fits
    w.module_texts[0x80000000u + 455] = "rirozerirozeriroze";
  }
};

TEST_F(DiagnosticsLocalized, LocalizedTextsAndPrefixesReplaceTheBuiltInOnes) {
  issue_diagnostic(24, 2, 5, "CONIN$");
  issue_diagnostic(39, 2, 5, "CONIN$");
  issue_diagnostic(41, 0);
  issue_diagnostic(38, 2, 6, "CONOUT$");
  issue_diagnostic(200, 1, "control-C");
  issue_diagnostic(528, 0);
  EXPECT_EQ(world().err,
            "riroze: grave (24): fin de fichier, unite 5, fichier CONIN$\r\n"
            "riroze: grave (39): error during read, unit 5, file CONIN$\r\n"
            "riroze: grave (41): memoire 100%n epuisee\r\n"
            "riroze: grave (38): Message not found\n\r\n"
            "riroze: error (200): program aborting due to control-C event\r\n"
            "riroze: warning (528): " + std::string(392, 'y') + "\r\n");
  for (uint32_t lang : world().module_languages) EXPECT_EQ(lang, 0x409u);
  // The program-name buffer keeps 15 characters and its terminator.
  EXPECT_STREQ(riroze::diag::program_name(), "rirozerirozerir");
}

TEST_F(DiagnosticsLocalized, ReleaseReturnsToTheBuiltInTexts) {
  issue_diagnostic(24, 2, 5, "CONIN$");
  riroze::release_message_module();
  riroze::release_message_module();  // once only
  EXPECT_EQ(world().module_frees, 1);
  world().err.clear();
  issue_diagnostic(24, 2, 5, "CONIN$");
  EXPECT_EQ(world().err, "riroze: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

TEST_F(DiagnosticsLocalized, DiagnosticTextFormatsOnlyMatchingTexts) {
  EXPECT_STREQ(riroze::diagnostic_text(24, 2, 7, "a.txt"), "fin de fichier, unite 7, fichier a.txt");
  EXPECT_STREQ(riroze::diagnostic_text(39, 2, 7, "a.txt"), "error during read, unit 7, file a.txt");
  EXPECT_STREQ(riroze::diagnostic_text(41, 0), "memoire 100%n epuisee");
}

// A severe report ends the process with its number, after the exit handler;
// the dump variables end it through the abort path with status 3.
class DiagnosticsSevereDeathTest : public DiagnosticsFixture {};

TEST_F(DiagnosticsSevereDeathTest, ExitStatusIsTheNumberOrThree) {
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  EXPECT_EXIT(issue_diagnostic(39, 2, 5, "CONIN$"), ::testing::ExitedWithCode(39), "");
  EXPECT_EXIT(issue_diagnostic(65536 + 24, 2, 5, "CONIN$"), ::testing::ExitedWithCode(24), "");
  EXPECT_EXIT(issue_diagnostic(201, 0), ::testing::ExitedWithCode(201), "");
  EXPECT_EXIT((env.set("f77_dump_flag", "y"), issue_diagnostic(24, 2, 5, "CONIN$")),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT((env.set("riroze_dump_flag", "1"), issue_diagnostic(24, 2, 5, "CONIN$")),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT((env.set("f77_dump_flag", "0"), issue_diagnostic(24, 2, 5, "CONIN$")),
              ::testing::ExitedWithCode(24), "");
}

// A trap that ends the process with status 0 stands for what a trap without a
// debugger would do to a failing run.
TEST_F(DiagnosticsSevereDeathTest, DebuggerVariablesAloneDoNotTrap) {
  struct TrapEndsWithZero {
    static void trap() { std::_Exit(0); }
  };
  world().on_trap = &TrapEndsWithZero::trap;
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  env.set("FOR__IS_DEBUGGER_PRESENT", "1");
  env.set("FOR_DEBUGGER_IS_PRESENT", "1");
  EXPECT_EXIT(issue_diagnostic(38, 2, 6, "CONOUT$"), ::testing::ExitedWithCode(38), "");
  world().debugger = true;
  EXPECT_EXIT(issue_diagnostic(38, 2, 6, "CONOUT$"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace diagnostics_test
