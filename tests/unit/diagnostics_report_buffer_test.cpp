// The buffer reserved for processor exception reports is given back after
// each report that returns. A later fault may strike while its thread holds
// the heap's lock: its report must still come from the reserved buffer, never
// from the heap, which that thread could not take.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "diagnostics/exception_filter.h"
#include "diagnostics_fake_io.h"
#include "driver/runtime.h"
#include "platform/exceptions.h"
#include "platform/signals.h"

namespace {

namespace p = riroze::platform;
using diagnostics_test::world;

// The heap's lock is held by the faulting thread: any allocation would wait
// for ever in the real program. Here it fails and is counted.
bool g_heap_locked = false;
int g_allocations_while_locked = 0;

void* allocate_unless_locked(std::size_t size) {
  if (g_heap_locked) {
    ++g_allocations_while_locked;
    return nullptr;
  }
  return diagnostics_test::fake_allocate(size);
}

const riroze::diag::ReportIo kHeapIo = {diagnostics_test::fake_append_text, diagnostics_test::fake_append_raw,
                                        allocate_unless_locked, diagnostics_test::fake_traceback};

class DiagnosticsReportBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    diagnostics_test::install_fake_world();
    riroze::diag::set_report_io(&kHeapIo);
    g_heap_locked = false;
    g_allocations_while_locked = 0;
    saved_context_ = riroze::g_runtime.exception_context.load();
    saved_status_ = riroze::g_runtime.exit_status.load();
    riroze::g_runtime.exception_context.store(&context_);
    // The rows' signals get the default action, under which the reporter
    // reports (a sanitizer's own handler would take the report's place).
    for (int i = 0; i < 2; ++i) {
      read_[i] = p::read_signal_action(kSignals[i], &saved_actions_[i]);
      p::install_signal_action(kSignals[i], p::kSignalActionDefault);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (read_[i]) p::install_signal_action(kSignals[i], saved_actions_[i]);
    }
    riroze::g_runtime.exception_context.store(saved_context_);
    riroze::g_runtime.exit_status.store(saved_status_);
    diagnostics_test::remove_fake_world();
  }

  // One processor exception through the guard's filter; its answer.
  int fault(uint32_t code) {
    riroze::ExceptionRecord record = {};
    record.code = code;
    riroze::ProcessorContext processor = {};
    riroze::ExceptionInfo info = {&record, &processor};
    return riroze::guard_filter(&info);
  }

  static constexpr int kSignals[2] = {p::kSignalFloating, p::kSignalSegment};
  riroze::ExceptionContext context_{};
  riroze::ExceptionContext* saved_context_ = nullptr;
  int32_t saved_status_ = 0;
  bool read_[2] = {};
  p::SignalAction saved_actions_[2] = {};
};

// Two faults whose reports return: the first with the heap free, the second
// with the heap's lock held. Both reports are written whole; neither asks the
// heap for memory.
TEST_F(DiagnosticsReportBuffer, SecondFaultIsReportedWhileTheHeapIsLocked) {
  struct Case {
    const char* how;          // why the report returns
    const char* debugger;     // FOR__IS_DEBUGGER_PRESENT, or null
    uint32_t code;
    const char* report;
  };
  const Case cases[] = {
      {"a floating divide by zero returns after its report", nullptr, 0xC000008E,
       "riroze: error (73): floating divide by zero\r\nTRACE\n"},
      {"a severe row returns under the debugger variable", "1", 0xC0000005,
       "riroze: severe (157): Program Exception - access violation\r\nTRACE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test_support::FakeEnvironment env;
    if (c.debugger != nullptr) env.set("FOR__IS_DEBUGGER_PRESENT", c.debugger);
    world().err.clear();
    context_.debugger_notified = 0;  // each case's first fault is the first one

    fault(c.code);
    ASSERT_EQ(world().err, c.report);

    world().err.clear();
    g_heap_locked = true;
    fault(c.code);
    g_heap_locked = false;
    EXPECT_EQ(world().err, c.report);
    EXPECT_EQ(g_allocations_while_locked, 0);
    EXPECT_TRUE(world().allocations.empty());
  }
}

}  // namespace
