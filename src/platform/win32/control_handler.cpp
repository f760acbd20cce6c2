// Windows backend: console control events through SetConsoleCtrlHandler. The
// system calls the handler on a thread that it creates for the event.
#include <windows.h>

#include <atomic>

#include "platform/control.h"
#include "platform/win32/console_wait.h"

namespace riroze::platform {

namespace {

std::atomic<int (*)(uint32_t)> g_handler{nullptr};

// Handler calls under way; one that ends the process never leaves.
std::atomic<int> g_in_handler{0};

BOOL WINAPI console_handler(DWORD event) {
  int (*handler)(uint32_t) = g_handler.load(std::memory_order_acquire);
  // Sequentially consistent: another thread reads the count to learn that
  // an event is on its way (control_event_state).
  g_in_handler.fetch_add(1, std::memory_order_seq_cst);
  // A wait for Enter before the window closes ends with any event.
  win32::end_wait_for_enter();
  const BOOL taken = handler != nullptr && handler(event) != 0 ? TRUE : FALSE;
  g_in_handler.fetch_sub(1, std::memory_order_seq_cst);
  return taken;
}

}  // namespace

bool register_control_handler(int (*handler)(uint32_t event)) {
  int (*none)(uint32_t) = nullptr;
  // Release: publishes the handler to the control routine.
  if (!g_handler.compare_exchange_strong(none, handler, std::memory_order_acq_rel)) return true;
  return SetConsoleCtrlHandler(&console_handler, TRUE) != 0;
}

// The system starts a thread for each event and calls the handler there; an
// event is seen from the moment that call begins.
ControlEventState control_event_state() {
  return g_in_handler.load(std::memory_order_seq_cst) != 0 ? CONTROL_EVENT_ON_ITS_WAY : CONTROL_EVENT_NONE;
}

// Every event has a thread of its own: none waits for another thread.
void take_control_event_here() {}

}  // namespace riroze::platform
