// Windows backend: console control events through SetConsoleCtrlHandler. The
// system calls the handler on a thread that it creates for the event.
#include <windows.h>

#include <atomic>

#include "platform/control.h"

namespace riroze::platform {

namespace {

std::atomic<int (*)(uint32_t)> g_handler{nullptr};

BOOL WINAPI console_handler(DWORD event) {
  int (*handler)(uint32_t) = g_handler.load();
  return handler != nullptr && handler(event) != 0 ? TRUE : FALSE;
}

}  // namespace

bool register_control_handler(int (*handler)(uint32_t event)) {
  int (*none)(uint32_t) = nullptr;
  if (!g_handler.compare_exchange_strong(none, handler)) return true;
  return SetConsoleCtrlHandler(&console_handler, TRUE) != 0;
}

}  // namespace riroze::platform
