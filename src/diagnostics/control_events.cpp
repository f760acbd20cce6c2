// Console control events: control-C, control-BREAK and window-CLOSE become
// diagnostic 200 (severity error, so the report returns with its traceback),
// then the run-time exit sequence ends the process with the event number.
#include "diagnostics/control_events.h"

#include <atomic>

#include "diagnostics/diagnostics.h"
#include "driver/runtime.h"
#include "platform/control.h"
#include "platform/signals.h"
#include "platform/threads.h"

namespace riroze {

namespace {

constexpr int32_t DIAG_CONTROL_EVENT = 200;

// 0 until an event is taken, then the event number plus one.
std::atomic<uint32_t> g_event_taken{0};

bool is_program_handler(platform::SignalAction action) {
  return action != 0 && action != 1 && action != 3 && action != 4;
}

}  // namespace

bool control_event_in_progress() { return g_event_taken.load() != 0; }

void await_control_event_exit() {
  for (;;) platform::threads().sleep_ms(1000);
}

int console_control_handler(uint32_t event) {
  const char* name = nullptr;
  int signal_number = -1;
  switch (event) {
    case platform::CONTROL_C_EVENT:
      name = "control-C";
      signal_number = platform::SIGNAL_INTERRUPT;
      break;
    case platform::CONTROL_BREAK_EVENT:
      name = "control-BREAK";
      signal_number = platform::break_signal();
      break;
    case platform::CONTROL_CLOSE_EVENT:
      name = "window-CLOSE";
      break;
    default:
      return 0;
  }
  if (signal_number >= 0) {
    platform::SignalAction action = 0;
    // An error of the signal facility is passed over: the event is reported.
    if (platform::read_signal_action(signal_number, &action) && is_program_handler(action)) {
      return 0;
    }
  }
  // One event ends the process; a second one, delivered on another thread
  // while the first is handled, waits for that ending instead of reporting.
  uint32_t none = 0;
  if (!g_event_taken.compare_exchange_strong(none, event + 1)) await_control_event_exit();

  issue_diagnostic(DIAG_CONTROL_EVENT, 1, name);
  const int32_t status = static_cast<int32_t>(event);
  exit_with_status(&status);
}

void register_console_control_handler() {
  (void)platform::register_control_handler(&console_control_handler);
}

}  // namespace riroze
