// The wait for Enter before a console window of the process's own closes:
// the decision, the seam calls it makes or leaves out, and the two endings
// that call it (the gate's refusal, a severe report), with their text first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "diagnostics/closing_wait.h"
#include "diagnostics_fake_io.h"
#include "gate/gate.h"
#include "platform/control.h"
#include "platform/streams.h"
#include "runtime/exit_sequence.h"
#include "support/fake_threads.h"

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
// process's own that a person sees (alone on the console, its window shown,
// every handle the console).
TEST(ClosingWaitDecision, OnlyARefusalOrSevereReportAloneOnAShownConsoleWaits) {
  const ProcessEnding endings[] = {ENDING_OK, ENDING_REFUSAL, ENDING_SEVERE_REPORT,
                                   ENDING_CONTROL_EVENT};
  for (bool alone : {false, true}) {
    for (bool shown : {false, true}) {
      for (bool handles : {false, true}) {
        for (ProcessEnding ending : endings) {
          const bool expected = alone && shown && handles &&
                                (ending == ENDING_REFUSAL || ending == ENDING_SEVERE_REPORT);
          EXPECT_EQ(waits_before_closing(alone, shown, handles, ending), expected)
              << "alone " << alone << ", window shown " << shown << ", handles on the console "
              << handles << ", " << ending_name(ending);
        }
      }
    }
  }
}

class ClosingWait : public DiagnosticsFixture {
 protected:
  void SetUp() override {
    DiagnosticsFixture::SetUp();
    // The wait claims the process's ending: every case runs in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // A console window of the process's own, as a double-click gives it.
  static void double_clicked() {
    world().alone_on_console = true;
    world().console_window_shown = true;
    world().handles_on_console = true;
  }
};

// The number of prompts, as the exit status of the child that waited.
[[noreturn]] void exit_with_prompt_count() {
  std::_Exit(static_cast<int>(world().console_prompts.size()));
}

// At the seam: the prompt is written and waited on only where the decision
// says so; a redirected handle, the command prompt's shared window, a
// console without a window or with a hidden one, the answer OK and a control
// event leave the console alone.
TEST_F(ClosingWait, WaitsThroughTheSeamOnlyInAWindowOfItsOwn) {
  struct Row {
    const char* what;
    bool alone;
    bool shown;
    bool handles;
    ProcessEnding ending;
    bool waits;
  };
  const Row rows[] = {
      {"double-click, refusal", true, true, true, ENDING_REFUSAL, true},
      {"double-click, severe report", true, true, true, ENDING_SEVERE_REPORT, true},
      {"double-click, a handle redirected", true, true, false, ENDING_SEVERE_REPORT, false},
      {"command prompt's window", false, true, true, ENDING_REFUSAL, false},
      {"no window or a hidden one, refusal", true, false, true, ENDING_REFUSAL, false},
      {"no window or a hidden one, severe report", true, false, true, ENDING_SEVERE_REPORT, false},
      {"double-click, answer OK", true, true, true, ENDING_OK, false},
      {"double-click, control event", true, true, true, ENDING_CONTROL_EVENT, false},
  };
  for (const Row& row : rows) {
    EXPECT_EXIT(
        {
          world().alone_on_console = row.alone;
          world().console_window_shown = row.shown;
          world().handles_on_console = row.handles;
          wait_before_closing(row.ending);
          if (row.waits && world().console_prompts[0] != "Press Enter to close this window.") {
            std::_Exit(100);
          }
          exit_with_prompt_count();
        },
        ::testing::ExitedWithCode(row.waits ? 1 : 0), "")
        << row.what;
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

// Also tells how many bytes standard output (a file) holds at the wait.
void show_wait_and_standard_output() {
  show_wait();
  struct stat st {};
  char note[64];
  const int n = std::snprintf(note, sizeof note, " [standard output %lld bytes]",
                              ::fstat(1, &st) == 0 ? static_cast<long long>(st.st_size) : -1LL);
  (void)!::write(g_wait_fd, note, static_cast<std::size_t>(n));
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard output on a file at `path`, for the child's lifetime (the test
// program's own buffered lines go out before).
void standard_output_to(const std::string& path) {
  std::fflush(stdout);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::dup2(fd, 1);
}

// A severe report alone on the console: the report, then the wait, then
// the report's status; redirected, no wait and the same status. Standard
// output is not flushed at its wait: a severe report's path (the stack-
// overflow reporter's too) uses no C library stream, so what that stream
// holds goes out only at the exit.
TEST_F(ClosingWait, SevereReportWaitsAfterItsTextAndKeepsItsStatus) {
  const std::string path = ::testing::TempDir() + "closing_wait_severe.out";
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  world().on_console_wait = &show_wait_and_standard_output;
  double_clicked();
  EXPECT_EXIT(
      {
        standard_output_to(path);
        platform::stdout_stream_write("held\n", 5);
        issue_diagnostic(24, 2, 5, "CONIN$");
      },
      ::testing::ExitedWithCode(24),
      "^riroze: severe \\(24\\): end-of-file during read, unit 5, file CONIN\\$\r\n"
      "\\[wait\\] Press Enter to close this window\\. \\[standard output 0 bytes\\]$");
  EXPECT_EQ(file_text(path), "held\r\n");
  world().handles_on_console = false;
  EXPECT_EXIT(issue_diagnostic(24, 2, 5, "CONIN$"), ::testing::ExitedWithCode(24), "^$");
}

// The refusal alone on the console: its four lines reach standard output
// before the prompt (the buffered stream is flushed first), status 1.
TEST_F(ClosingWait, RefusalIsFlushedBeforeThePromptAndKeepsStatus1) {
  const std::string path = ::testing::TempDir() + "closing_wait_refusal.out";
  world().on_console_wait = &show_wait;
  double_clicked();
  EXPECT_EXIT(
      {
        standard_output_to(path);
        g_wait_fd = 1;
        refuse_processor(50);
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(file_text(path),
            "\r\nFatal Error: This program was not built to run in your system.\r\n"
            "Please verify that both the operating system and the processor support Intel(R) "
            "AVX.\r\n\r\n[wait] Press Enter to close this window.");
}

// A control event during the wait, as the console delivers it: on a thread
// of its own (Windows), or on the waiting thread itself (Linux with no
// control thread). The fake's wait returns once the handler has settled, as
// a console read that the event cuts short; the error stream so far goes to
// the real one.
test_support::FakeThreads* g_threads = nullptr;

void control_c_on_the_waiting_thread() {
  (void)console_control_handler(platform::kControlCEvent);
  (void)!::write(2, world().err.data(), world().err.size());
}

void control_c_on_a_thread_of_its_own() {
  std::thread([] { (void)console_control_handler(platform::kControlCEvent); }).detach();
  // The handler that finds the ending claimed waits for the end, in sleeps.
  while (g_threads->sleeps.load() == 0) std::this_thread::yield();
  (void)!::write(2, world().err.data(), world().err.size());
}

// The event only ends the wait: no report 200 and the status of the ending
// that waited (the refusal's 1, the severe report's number), never the
// event's 0 that a script would read as a PC that passed.
TEST_F(ClosingWait, AControlEventDuringTheWaitOnlyEndsIt) {
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  struct Row {
    const char* what;
    void (*event)();
  };
  const Row rows[] = {
      {"on the waiting thread", &control_c_on_the_waiting_thread},
      {"on a thread of its own", &control_c_on_a_thread_of_its_own},
  };
  for (const Row& row : rows) {
    EXPECT_EXIT(
        {
          test_support::FakeThreads threads(false);
          g_threads = &threads;
          double_clicked();
          world().on_console_wait = row.event;
          standard_output_to(::testing::TempDir() + "closing_wait_event.out");
          refuse_processor(50);
        },
        ::testing::ExitedWithCode(1), "^$")
        << "refusal, control-C " << row.what;
    EXPECT_EXIT(
        {
          test_support::FakeThreads threads(false);
          g_threads = &threads;
          double_clicked();
          world().on_console_wait = row.event;
          issue_diagnostic(24, 2, 5, "CONIN$");
        },
        ::testing::ExitedWithCode(24),
        "^riroze: severe \\(24\\): end-of-file during read, unit 5, file CONIN\\$\r\n$")
        << "severe report, control-C " << row.what;
  }
}

// A severe report raised while a control event ends the process (a unit
// that fails as the event's exit sequence closes it), alone on a console
// with a window: the ending is the control event's, so no prompt; the
// status is the severe report's.
int32_t severe_report_while_closing() {
  static bool raised = false;
  if (!raised) {
    raised = true;
    issue_diagnostic(24, 2, 5, "CONIN$");
  }
  return 0;
}

TEST_F(ClosingWait, NoWaitForASevereReportDuringAControlEvent) {
  env.set("FOR_DISABLE_STACK_TRACE", "1");
  world().on_console_wait = &show_wait;
  double_clicked();
  EXPECT_EXIT(
      {
        register_exit_sequence(&severe_report_while_closing);
        (void)console_control_handler(platform::kControlCEvent);
      },
      ::testing::ExitedWithCode(24), "^$");
}

}  // namespace
