// The Linux backend's guarded system call: with a control signal recorded it
// fails with EINTR without entering the kernel, and the table of guarded
// calls leads a thread interrupted from a call's check up to its system call
// instruction, and only there, to that call's cancel path.
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/posix/direct_syscall.h"

extern "C" {
extern const riroze::platform::posix::GuardedCall __start_riroze_guarded_calls[] __attribute__((weak, visibility("hidden")));
extern const riroze::platform::posix::GuardedCall __stop_riroze_guarded_calls[] __attribute__((weak, visibility("hidden")));
}

namespace {

namespace posix = riroze::platform::posix;

uintptr_t address_of(const int32_t& field) { return reinterpret_cast<uintptr_t>(&field) + static_cast<intptr_t>(field); }

// Where a thread interrupted at `position` goes on.
uintptr_t goes_on_at(uintptr_t position) {
  ucontext_t context;
  std::memset(&context, 0, sizeof context);
  context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(position);
  posix::cancel_guarded_call_about_to_begin(&context);
  return static_cast<uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
}

TEST(PlatformGuardedCall, ARecordedSignalFailsTheCallBeforeItBegins) {
  EXPECT_EQ(posix::guarded_syscall(SYS_getpid, 0, 0, 0), getpid());
  posix::g_recorded_control_signal = SIGINT;
  EXPECT_EQ(posix::guarded_syscall(SYS_getpid, 0, 0, 0), -EINTR);
  posix::g_recorded_control_signal = 0;
}

TEST(PlatformGuardedCall, AThreadInterruptedBeforeTheSystemCallGoesToTheCancelPath) {
  ASSERT_NE(__start_riroze_guarded_calls, nullptr) << "no table of guarded calls";
  ASSERT_LT(__start_riroze_guarded_calls, __stop_riroze_guarded_calls);
  for (const posix::GuardedCall* call = __start_riroze_guarded_calls; call < __stop_riroze_guarded_calls; ++call) {
    const uintptr_t check = address_of(call->check);
    const uintptr_t enter = address_of(call->enter);
    const uintptr_t cancel = address_of(call->cancel);
    SCOPED_TRACE(call - __start_riroze_guarded_calls);
    const auto* instruction = reinterpret_cast<const unsigned char*>(enter);
    ASSERT_EQ(instruction[0], 0x0f);  // syscall
    ASSERT_EQ(instruction[1], 0x05);
    ASSERT_LT(check, enter);
    EXPECT_EQ(goes_on_at(check), cancel);
    EXPECT_EQ(goes_on_at(enter), cancel);
    // Behind the system call instruction the call has been made (or cut
    // short by the kernel): the thread goes on there.
    EXPECT_EQ(goes_on_at(enter + 2), enter + 2);
    EXPECT_EQ(goes_on_at(cancel), cancel);
    EXPECT_EQ(goes_on_at(check - 1), check - 1);
  }
}

}  // namespace
