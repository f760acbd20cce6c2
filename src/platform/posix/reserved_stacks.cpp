// Linux backend: the two stacks that the run-time layer reserves at start-up,
// in one static area above one guard page: the alternate signal stack of the
// guarded thread, and the control thread's stack above it.
//
//   [guard page][alternate signal stack][control thread stack]
//
// Static storage costs no system call: the system provides its pages only
// when they are first touched, so a run without a fault or a control event
// never pays for them. Both stacks grow downwards; an overflow of either runs
// into what lies below it and ends at the guard page, so it faults instead of
// writing over other data. One call protects the page, whichever stack is
// asked for first.
#include <sys/mman.h>

#include <atomic>

#include "platform/posix/reserved_stacks.h"

namespace riroze::platform::posix {

namespace {

constexpr std::size_t kPageSize = 4096;  // x86-64

alignas(kPageSize) char g_area[kPageSize + kAlternateStackSize + kControlThreadStackSize];

std::atomic<bool> g_guarded{false};

void guard_once() {
  // Acquire and release: the second caller finds the page protected.
  if (g_guarded.exchange(true, std::memory_order_acq_rel)) return;
  mprotect(g_area, kPageSize, PROT_NONE);
}

}  // namespace

char* alternate_signal_stack() {
  guard_once();
  return g_area + kPageSize;
}

char* control_thread_stack() {
  guard_once();
  return g_area + kPageSize + kAlternateStackSize;
}

}  // namespace riroze::platform::posix
