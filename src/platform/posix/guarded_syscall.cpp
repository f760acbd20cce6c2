// The system call that every wait of the backend makes (a read, a write, a
// poll, a sleep). Where no control thread exists, the thread that a control
// signal interrupts takes the event at its next wait; a signal that arrives
// just before a wait begins must end that wait at once. Checking a flag and
// then calling leaves a window between the two, so each guarded call (see
// direct_syscall.h) lists the addresses of its check, of its system call
// instruction and of its cancel path in a table of its own section: a signal
// that lands anywhere from the check up to the system call instruction sends
// the thread to the cancel path instead, which gives EINTR as an interrupted
// wait does.
#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "platform/posix/direct_syscall.h"

namespace riroze::platform::posix {

volatile sig_atomic_t g_recorded_control_signal = 0;

}  // namespace riroze::platform::posix

#if defined(__x86_64__)
// The table's bounds, made by the linker; absent (null) in a program that
// makes no guarded call.
extern "C" {
extern const riroze::platform::posix::GuardedCall __start_riroze_guarded_calls[] __attribute__((weak, visibility("hidden")));
extern const riroze::platform::posix::GuardedCall __stop_riroze_guarded_calls[] __attribute__((weak, visibility("hidden")));
}
#endif

namespace riroze::platform::posix {

namespace {
#if defined(__x86_64__)
uintptr_t address_of(const int32_t& field) { return reinterpret_cast<uintptr_t>(&field) + static_cast<intptr_t>(field); }
#endif
}  // namespace

// Async-signal-safe: reads the table only.
void cancel_guarded_call_about_to_begin(void* context) {
#if defined(__x86_64__)
  if (context == nullptr || __start_riroze_guarded_calls == nullptr) return;
  greg_t& at = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP];
  const auto position = static_cast<uintptr_t>(at);
  for (const GuardedCall* call = __start_riroze_guarded_calls; call < __stop_riroze_guarded_calls; ++call) {
    if (position >= address_of(call->check) && position <= address_of(call->enter)) {
      at = static_cast<greg_t>(address_of(call->cancel));
      return;
    }
  }
#else
  (void)context;
#endif
}

}  // namespace riroze::platform::posix
