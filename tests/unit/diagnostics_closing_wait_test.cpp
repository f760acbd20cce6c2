// The wait for Enter before a console window of the process's own closes:
// the decision, the seam calls it makes or leaves out, and the two endings
// that call it (the gate's refusal, a severe report), with their text first.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/closing_wait.h"
#include "diagnostics_fake_io.h"
#include "gate/gate.h"

namespace {

using namespace riroze;
using diagnostics_test::DiagnosticsFixture;
using diagnostics_test::world;

const char* ending_name(ProcessEnding ending) {
  switch (ending) {
    case ENDING_OK: return "OK";
    case ENDING_REFUSAL: return "refusal";
    case ENDING_SEVERE_REPORT: return "severe report";
    case ENDING_CONTROL_EVENT: return "control event";
  }
  return "?";
}

// Only a refusal or a severe report waits, and only in a window of the
// process's own (alone on the console, every handle the console).
TEST(ClosingWaitDecision, OnlyARefusalOrSevereReportAloneOnTheConsoleWaits) {
  const ProcessEnding endings[] = {ENDING_OK, ENDING_REFUSAL, ENDING_SEVERE_REPORT,
                                   ENDING_CONTROL_EVENT};
  for (bool alone : {false, true}) {
    for (bool handles : {false, true}) {
      for (ProcessEnding ending : endings) {
        const bool expected =
            alone && handles && (ending == ENDING_REFUSAL || ending == ENDING_SEVERE_REPORT);
        EXPECT_EQ(waits_before_closing(alone, handles, ending), expected)
            << "alone " << alone << ", handles on the console " << handles << ", "
            << ending_name(ending);
      }
    }
  }
}

class ClosingWait : public DiagnosticsFixture {};

// At the seam: the prompt is written and waited on only where the decision
// says so; a redirected handle, the command prompt's shared window, the
// answer OK and a control event leave the console alone.
TEST_F(ClosingWait, WaitsThroughTheSeamOnlyInAWindowOfItsOwn) {
  struct Row {
    const char* what;
    bool alone;
    bool handles;
    ProcessEnding ending;
    bool waits;
  };
  const Row rows[] = {
      {"double-click, refusal", true, true, ENDING_REFUSAL, true},
      {"double-click, severe report", true, true, ENDING_SEVERE_REPORT, true},
      {"double-click, a handle redirected", true, false, ENDING_SEVERE_REPORT, false},
      {"command prompt's window", false, true, ENDING_REFUSAL, false},
      {"double-click, answer OK", true, true, ENDING_OK, false},
      {"double-click, control event", true, true, ENDING_CONTROL_EVENT, false},
  };
  for (const Row& row : rows) {
    world().console_prompts.clear();
    world().alone_on_console = row.alone;
    world().handles_on_console = row.handles;
    wait_before_closing(row.ending);
    if (row.waits) {
      ASSERT_EQ(world().console_prompts.size(), 1u) << row.what;
      EXPECT_EQ(world().console_prompts[0], "Press Enter to close this window.") << row.what;
    } else {
      EXPECT_TRUE(world().console_prompts.empty()) << row.what;
    }
  }
}

// The fake's wait writes what the error stream holds so far, then the
// prompt, to the real descriptor `fd`: the death test's parent sees the order.
int g_wait_fd = 2;
void show_wait() {
  const std::string& err = world().err;
  const std::string& prompt = world().console_prompts.back();
  (void)!::write(g_wait_fd, err.data(), err.size());
  (void)!::write(g_wait_fd, "[wait] ", 7);
  (void)!::write(g_wait_fd, prompt.data(), prompt.size());
}

// A severe report alone on the console: the report, then the wait, then
// the report's status; redirected, no wait and the same status.
TEST_F(ClosingWait, SevereReportWaitsAfterItsTextAndKeepsItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  world().on_console_wait = &show_wait;
  world().alone_on_console = true;
  world().handles_on_console = true;
  EXPECT_EXIT(issue_diagnostic(24, 2, 5, "CONIN$"), ::testing::ExitedWithCode(24),
              "^riroze: severe \\(24\\): end-of-file during read, unit 5, file CONIN\\$\r\n"
              "\\[wait\\] Press Enter to close this window\\.$");
  world().handles_on_console = false;
  EXPECT_EXIT(issue_diagnostic(24, 2, 5, "CONIN$"), ::testing::ExitedWithCode(24), "^$");
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The refusal alone on the console: its four lines reach standard output
// before the prompt (the buffered stream is flushed first), status 1.
TEST_F(ClosingWait, RefusalIsFlushedBeforeThePromptAndKeepsStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "closing_wait_refusal.out";
  world().on_console_wait = &show_wait;
  world().alone_on_console = true;
  world().handles_on_console = true;
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 1);
        g_wait_fd = 1;
        refuse_processor(50);
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(file_text(path),
            "\r\nFatal Error: This program was not built to run in your system.\r\n"
            "Please verify that both the operating system and the processor support Intel(R) "
            "AVX.\r\n\r\n[wait] Press Enter to close this window.");
}

}  // namespace
