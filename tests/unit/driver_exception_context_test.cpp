// The ExceptionContext shared by the exception reporter (main thread) and the
// exit sequence (run by whichever thread ends the process, the console
// control thread included): releasing it while the reporter uses it must
// leave the reporter reading valid memory. Run under the thread sanitizer,
// which names any unsynchronised access or an access to freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "diagnostics/exception_filter.h"
#include "diagnostics_fake_io.h"
#include "driver/runtime.h"
#include "platform/exceptions.h"
#include "platform/signals.h"

namespace {

TEST(DriverExceptionContext, ReleasedWhileTheReporterRuns) {
  test_support::FakeEnvironment env;  // none of the reporter's variables set
  diagnostics_test::install_fake_world();
  riroze::ExceptionContext* const saved = riroze::g_runtime.exception_context.load();
  const int32_t saved_status = riroze::g_runtime.exit_status.load();
  // The row's signal gets the default action, which the reporter reports
  // under (a sanitizer installs a handler of its own, to which it would defer).
  riroze::platform::SignalAction saved_action = 0;
  const bool read = riroze::platform::read_signal_action(riroze::platform::kSignalFloating, &saved_action);
  riroze::platform::install_signal_action(riroze::platform::kSignalFloating,
                                          riroze::platform::kSignalActionDefault);

  // A floating divide by zero: its report returns (with or without the
  // record), so the reporter goes on to clear the record's fields after it.
  riroze::ExceptionRecord record = {};
  record.code = 0xC000008E;
  riroze::ProcessorContext context = {};
  riroze::ExceptionInfo info = {&record, &context};

  for (int round = 0; round < 1000; ++round) {
    // A record of the kind runtime_init makes available, for this round.
    auto* live = static_cast<riroze::ExceptionContext*>(std::calloc(1, sizeof(riroze::ExceptionContext)));
    riroze::g_runtime.exception_context.store(live);
    std::atomic<int> ready{0};  // relaxed: a start line, not a synchronisation
    int answer = -2;
    std::thread reporter([&] {
      ready.fetch_add(1, std::memory_order_relaxed);
      while (ready.load(std::memory_order_relaxed) < 2) {
      }
      int signal_number = 0;
      riroze::platform::SignalAction action = 0;
      answer = riroze::exception_report_filter(&info, &signal_number, &action);
    });
    std::thread exit_sequence([&] {
      ready.fetch_add(1, std::memory_order_relaxed);
      while (ready.load(std::memory_order_relaxed) < 2) {
      }
      riroze::release_runtime_exception_context();
    });
    reporter.join();
    exit_sequence.join();
    // Whichever came first, the row is reported and handled.
    EXPECT_EQ(answer, riroze::platform::kFilterHandle);
    EXPECT_EQ(riroze::g_runtime.exit_status.load(), 73);
    EXPECT_EQ(diagnostics_test::world().err.find("riroze: error (73): floating divide by zero"), 0u)
        << diagnostics_test::world().err;
    diagnostics_test::world() = diagnostics_test::FakeWorld{};
  }

  if (read) riroze::platform::install_signal_action(riroze::platform::kSignalFloating, saved_action);
  riroze::g_runtime.exception_context.store(saved);
  riroze::g_runtime.exit_status.store(saved_status);
  diagnostics_test::remove_fake_world();
}

}  // namespace
