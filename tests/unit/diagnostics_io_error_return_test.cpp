// io_error_return on a unit block of the test's own: the branch that the
// handler marks choose, the message variable, the system-error line, the
// name of a unit without one, an unknown disposal mode, and a write that
// fails while a control event ends the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "diagnostics_fake_io.h"
#include "platform/threads.h"
#include "runtime/exit_sequence.h"
#include "support/fake_files.h"
#include "support/fake_threads.h"
#include "units/table/unit_block.h"
#include "units/records/io_error_return.h"

namespace diagnostics_test {
namespace {

class DiagnosticsIoErrorReturn : public DiagnosticsFixture {
 protected:
  void SetUp() override {
    DiagnosticsFixture::SetUp();
    env.set("FOR_DISABLE_STACK_TRACE", "1");
    returns_after_severe();
    unit_.unit_number = 7;
    unit_.connection.file_name = name_;
    unit_.connection.handle = riroze::platform::kInvalidHandle;
  }

  char name_[16] = "data.txt";
  riroze::UnitBlock unit_{};
};

struct BranchCase {
  bool error, end, eor, silent;
  int32_t condition;
  int32_t result;
  bool reported;
};

TEST_F(DiagnosticsIoErrorReturn, HandlerMarksChooseTheBranch) {
  const BranchCase kCases[] = {
      {true, false, false, false, 39, 39, false},   // handled error
      {true, false, false, false, 24, 24, true},    // an error handler never takes end of file
      {true, true, false, false, 24, -1, false},    // handled end of file
      {false, true, false, false, 27, -1, false},
      {false, true, false, false, 613, -1, false},
      {false, true, false, false, 39, 39, true},    // an end handler takes no errors
      {false, false, true, false, 268, -2, false},  // handled end of record
      {false, false, true, false, 758, -2, false},
      {true, false, false, false, 268, 268, true},
      {false, false, false, true, 63, 63, false},   // silent conversion error
      {false, false, false, true, 64, 64, true},
      {false, false, false, false, 38, 38, true},
  };
  for (const BranchCase& c : kCases) {
    SCOPED_TRACE(c.condition);
    world().err.clear();
    unit_.marks.error_handler = c.error;
    unit_.marks.end_handler = c.end;
    unit_.marks.eor_handler = c.eor;
    unit_.marks.silent_conversion = c.silent;
    unit_.connection.last_os_error = 0;
    EXPECT_EQ(riroze::io_error_return(riroze::DISPOSE_KEEP, c.condition, c.condition, &unit_), c.result);
    if (c.reported) {
      const std::string expected = std::string("riroze: severe (") + std::to_string(c.condition) + "): ";
      EXPECT_EQ(world().err.compare(0, expected.size(), expected), 0) << world().err;
      EXPECT_NE(world().err.find(", unit 7, file data.txt\r\n"), std::string::npos) << world().err;
    } else {
      EXPECT_EQ(world().err, "");
    }
  }
}

TEST_F(DiagnosticsIoErrorReturn, MessageVariableGetsTheTextCutOrPadded) {
  char message[48];
  unit_.marks.message_variable = message;
  unit_.marks.message_length = sizeof message;
  unit_.marks.error_handler = true;
  unit_.connection.last_os_error = 109;
  EXPECT_EQ(riroze::io_error_return(riroze::DISPOSE_KEEP, 39, 39, &unit_), 39);
  const std::string text = "error during read, unit 7, file data.txt";
  EXPECT_EQ(std::string(message, sizeof message), text + std::string(sizeof message - text.size(), ' '));
  EXPECT_EQ(unit_.connection.last_os_error, 0u);  // a handled error forgets the system code
  EXPECT_EQ(world().err, "");

  // A reported condition fills it through the message target, cut here.
  unit_.marks.error_handler = false;
  unit_.marks.message_length = 10;
  EXPECT_EQ(riroze::io_error_return(riroze::DISPOSE_KEEP, 24, 24, &unit_), 24);
  EXPECT_EQ(std::string(message, 10), "end-of-fil");
}

TEST_F(DiagnosticsIoErrorReturn, SystemErrorLinePrecedesTheReport) {
  world().system_texts[5] = "Access is denied.\r\n";
  unit_.connection.last_os_error = 5;
  riroze::io_error_return(riroze::DISPOSE_KEEP, 38, 38, &unit_);
  EXPECT_EQ(world().err,
            "riroze: Access is denied.\r\n"
            "riroze: severe (38): error during write, unit 7, file data.txt\r\n");
  EXPECT_EQ(unit_.connection.last_os_error, 0u);

  // No system text for the code: row 504 with the code, and a line end.
  world().err.clear();
  unit_.connection.last_os_error = 1117;
  riroze::io_error_return(riroze::DISPOSE_KEEP, 39, 39, &unit_);
  EXPECT_EQ(world().err,
            "riroze: FormatMessage failed for sysmem message number 1117\r\n"
            "riroze: severe (39): error during read, unit 7, file data.txt\r\n");
}

TEST_F(DiagnosticsIoErrorReturn, UnitWithoutNameIsUnknownInQuotes) {
  unit_.connection.file_name = nullptr;
  riroze::io_error_return(riroze::DISPOSE_KEEP, 29, 29, &unit_);
  EXPECT_EQ(world().err, "riroze: severe (29): file not found, unit 7, file \"Unknown\"\r\n");
}

// Windows: a unit holds its name in the name form (UTF-8 of the UTF-16 name);
// the report shows it in the ANSI code page, with "?" for what the code page
// lacks, never a look-alike ("cafe.txt" names another file). A name of 150
// characters, 450 bytes in the name form, shows whole in its 300 bytes.
TEST_F(DiagnosticsIoErrorReturn, ReportShowsTheNameInTheAnsiCodePage) {
  test_support::FakeFiles files;
  struct Case {
    const std::map<std::string, std::string>* code_page;
    std::string name;
    std::string shown;
  };
  std::string hyo_name, hyo_shown;
  for (int i = 0; i < 150; ++i) {
    hyo_name += "表";
    hyo_shown += "\x95\x5C";
  }
  const Case cases[] = {
      {&test_support::kCodePage932, "Z:\\表示\\café.txt", "Z:\\\x95\x5C\x8E\xA6\\caf?.txt"},
      {&test_support::kCodePage1252, "Z:\\表示\\café.txt", "Z:\\??\\caf\xE9.txt"},
      {&test_support::kCodePage1252, "a＼ｂ.txt", "a??.txt"},
      {&test_support::kCodePage932, hyo_name, hyo_shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    files.ansi_code_page = c.code_page;
    std::string name = c.name;
    unit_.connection.file_name = name.data();
    world().err.clear();
    riroze::io_error_return(riroze::DISPOSE_KEEP, 29, 29, &unit_);
    EXPECT_EQ(world().err, "riroze: severe (29): file not found, unit 7, file " + c.shown + "\r\n");
  }
}

TEST_F(DiagnosticsIoErrorReturn, UnknownModeIsAnInternalCheckFailure) {
  riroze::io_error_return(9, 38, 38, &unit_);
  EXPECT_EQ(world().err,
            "riroze: severe (8): internal consistency check failure, file io_error_return, line 101\r\n"
            "riroze: severe (38): error during write, unit 7, file data.txt\r\n");
}

// A control event and a write that fails because of it: on Windows the
// reader at the other end of the pipe was ended by the same control-C
// (ERROR_NO_DATA, 232, or ERROR_BROKEN_PIPE, 109). The handler runs on a
// thread of its own, as the system runs it, and is held in its report until
// the failing write's thread waits; the process ends on the handler's thread,
// whose exit sequence shows the error stream on the real one.
std::atomic<bool> g_handler_reporting{false};
thread_local bool t_handler_thread = false;

void hold_the_handlers_report() {
  if (!t_handler_thread) return;
  g_handler_reporting.store(true);
  while (test_support::FakeThreads::current->sleeps.load() == 0) std::this_thread::yield();
}

int32_t show_error_stream() {
  const std::string shown = "<<" + world().err + ">>";
  (void)!::write(2, shown.data(), shown.size());
  return 0;
}

// A failure while an event ends the process: a write's adds nothing (no
// system-error line, no report) and waits for the handler's end; any other
// condition is the statement's as ever, so one with an end handler meeting
// the end of input gets its -1 back before the handler ends the process.
struct EventCase {
  uint32_t event;
  const char* name;
  int32_t condition;
  uint32_t os_error;
  bool end_handler;
  const char* handed_back;  // what the statement shows it got back; "" when the call never returns
};

TEST_F(DiagnosticsIoErrorReturn, AWriteThatFailsWhileAControlEventEndsTheProcessAddsNothing) {
  const EventCase kCases[] = {
      {0, "control-C", 38, 232, false, ""},
      {0, "control-C", 38, 109, false, ""},
      {1, "control-BREAK", 38, 232, false, ""},
      {2, "window-CLOSE", 38, 109, false, ""},
      {0, "control-C", 24, 109, true, "<<handed back -1>>"},
  };
  world().system_texts[232] = "The pipe is being closed.\r\n";
  world().system_texts[109] = "The pipe has been ended.\r\n";
  for (const EventCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + ", condition " + std::to_string(c.condition));
    const std::string only_the_event = std::string(c.handed_back) +
                                       "<<riroze: error \\(200\\): program aborting due to " + c.name +
                                       " event\r\n>>$";
    EXPECT_EXIT(
        {
          test_support::FakeThreads threads(false);
          riroze::register_exit_sequence(&show_error_stream);
          world().on_err_write = &hold_the_handlers_report;
          std::thread handler([&c] {
            t_handler_thread = true;
            riroze::console_control_handler(c.event);
          });
          while (!g_handler_reporting.load()) std::this_thread::yield();
          unit_.connection.last_os_error = c.os_error;
          unit_.marks.end_handler = c.end_handler;
          const int32_t got = riroze::io_error_return(riroze::DISPOSE_KEEP, c.condition, c.condition, &unit_);
          const std::string back = "<<handed back " + std::to_string(got) + ">>";
          (void)!::write(2, back.data(), back.size());
          if (got == -1) {
            // The statement goes on to its next wait, where the handler ends
            // the process.
            for (;;) riroze::platform::threads().sleep_ms(1);
          }
          // The failure was reported as if no event had come.
          show_error_stream();
          std::_Exit(99);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.event)), only_the_event);
  }
}

}  // namespace
}  // namespace diagnostics_test
