// Console control events: control-C, control-BREAK and window-CLOSE become
// diagnostic 200 (severity error, so the report returns with its traceback),
// then the run-time exit sequence ends the process with the event number.
#include "diagnostics/control_events.h"

#include <atomic>

#include "diagnostics/diagnostics.h"
#include "diagnostics/process_exit.h"
#include "platform/control.h"
#include "platform/signals.h"
#include "platform/threads.h"

namespace riroze {

namespace {

// Who ends the process: 0 while nobody does; otherwise the ending thread's id
// in the high half, and in the low half the event number plus one when that
// thread ends it for a control event.
std::atomic<uint64_t> g_ending{0};

uint64_t ending_of(uint32_t thread, uint32_t event_plus_one) {
  return (static_cast<uint64_t>(thread) << 32) | event_plus_one;
}

// Takes the ending for the calling thread; true when it is now the calling
// thread's. A thread that already ends the process may end it again from
// within (a severe diagnostic while the units close), but an event never
// takes over an ending under way, even on the same thread.
bool take_ending(uint32_t event_plus_one) {
  const uint32_t self = platform::threads().current_thread_id();
  uint64_t seen = 0;
  // Sequentially consistent, as every step of the process ending: it is
  // ordered against the stop and exit claims of other threads.
  if (g_ending.compare_exchange_strong(seen, ending_of(self, event_plus_one), std::memory_order_seq_cst)) return true;
  return event_plus_one == 0 && static_cast<uint32_t>(seen >> 32) == self;
}

[[noreturn]] void wait_for_the_end() {
  for (;;) platform::threads().sleep_ms(1000);
}

bool is_program_handler(platform::SignalAction action) {
  return action != 0 && action != 1 && action != 3 && action != 4;
}

}  // namespace

bool control_event_in_progress() { return (g_ending.load(std::memory_order_seq_cst) & 0xFFFFFFFFu) != 0; }

bool control_event_ends_process() {
  for (;;) {
    if (control_event_in_progress()) return true;
    switch (platform::control_event_state()) {
      case platform::CONTROL_EVENT_NONE:
        return false;
      case platform::CONTROL_EVENT_FOR_THIS_THREAD:
        return true;  // await_control_event_exit takes it
      case platform::CONTROL_EVENT_ON_ITS_WAY:
        // The handler's thread decides within moments: let it run.
        platform::threads().sleep_ms(1);
        break;
    }
  }
}

void await_control_event_exit() {
  platform::take_control_event_here();
  wait_for_the_end();
}

void claim_process_ending() {
  // An event that waits for this thread (no control thread exists) came
  // first, and this thread's writes would fail with it: it is taken here and
  // ends the process, unless its handler declines it.
  platform::take_control_event_here();
  if (!take_ending(0)) wait_for_the_end();
}

int console_control_handler(uint32_t event) {
  const char* name = nullptr;
  int signal_number = -1;
  switch (event) {
    case platform::kControlCEvent:
      name = "control-C";
      signal_number = platform::kSignalInterrupt;
      break;
    case platform::kControlBreakEvent:
      name = "control-BREAK";
      signal_number = platform::break_signal();
      break;
    case platform::kControlCloseEvent:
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
  // One ending: an event that finds the process ending already (a second
  // event, the answer OK, a severe diagnostic) leaves it to that end,
  // silently. On the very thread that is ending it (an event taken by the
  // thread it interrupted) it lets that work go on.
  if (!take_ending(event + 1)) {
    if (static_cast<uint32_t>(g_ending.load(std::memory_order_seq_cst) >> 32) == platform::threads().current_thread_id()) return 1;
    wait_for_the_end();
  }

  issue_diagnostic(DIAG_CONTROL_EVENT, 1, name);
  const int32_t status = static_cast<int32_t>(event);
  exit_with_status(&status);
}

void register_console_control_handler() {
  (void)platform::register_control_handler(&console_control_handler);
}

}  // namespace riroze
