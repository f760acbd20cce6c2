// Windows backend: the reserved stack-overflow reporter thread. It is made
// once, runs its start-up (the loader's thread attach, the C library's
// per-thread state) at once, and then sleeps on an event until a request
// comes. A request takes no lock and allocates nothing: two kernel events.
#include <windows.h>

#include <cerrno>

#include "platform/win32/fault_reporter.h"
#include "platform/win32/walk_recovery.h"

namespace riroze::platform::win32 {

namespace {

struct Reporter {
  HANDLE request;   // auto-reset: a request is waiting
  HANDLE finished;  // auto-reset: ready at start-up, then: the request is done
  void (*fn)(void*);
  void* arg;
  DWORD thread_id;
  bool ready;
};
Reporter g_reporter;

// The stack of the reporter: the report and the walk of the exhausted stack.
constexpr SIZE_T kReporterStack = 1024 * 1024;

DWORD WINAPI reporter_main(void*) {
  prepare_thread_for_reports();
  SetEvent(g_reporter.finished);
  for (;;) {
    WaitForSingleObject(g_reporter.request, INFINITE);
    g_reporter.fn(g_reporter.arg);
    SetEvent(g_reporter.finished);
  }
}

}  // namespace

void prepare_thread_for_reports() {
  (void)errno;  // the C library makes its per-thread block at the first use
  touch_walk_thread_state();
}

bool reserve_fault_reporter() {
  if (g_reporter.ready) return true;
  g_reporter.request = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_reporter.finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (g_reporter.request == nullptr || g_reporter.finished == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, kReporterStack, &reporter_main, nullptr,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, &g_reporter.thread_id);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  WaitForSingleObject(g_reporter.finished, INFINITE);
  g_reporter.ready = true;
  return true;
}

bool on_fault_reporter_thread() { return g_reporter.ready && GetCurrentThreadId() == g_reporter.thread_id; }

bool run_on_fault_reporter(void (*fn)(void*), void* arg) {
  if (!g_reporter.ready) return false;
  g_reporter.fn = fn;
  g_reporter.arg = arg;
  SetEvent(g_reporter.request);
  WaitForSingleObject(g_reporter.finished, INFINITE);
  return true;
}

}  // namespace riroze::platform::win32
