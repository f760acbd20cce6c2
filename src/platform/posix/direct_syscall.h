// The read and write system calls made directly. The C library's read() and
// write() are also thread cancellation points, which costs them more
// instructions than the rest of a record's way in or out; this layer never
// cancels a thread. On x86-64 the call is made here, without the C library's
// variadic syscall() around it, guarded against a control signal that comes
// just before it (guarded_syscall.cpp). Both return what the C library's
// calls return: the byte count, or -1 with errno set.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace riroze::platform::posix {

// The control signal recorded for the thread that it interrupted (no control
// thread exists), 0 when none is; a guarded call made while one is recorded
// fails at once with EINTR.
extern __attribute__((visibility("hidden"))) volatile sig_atomic_t g_recorded_control_signal;

// One guarded call's entry in the table of section riroze_guarded_calls: the
// addresses of its check, of its system call instruction and of its cancel
// path, each as an offset from the field itself.
struct GuardedCall {
  int32_t check, enter, cancel;
};

// For the control signal handler (guarded_syscall.cpp): a thread interrupted
// from a guarded call's check up to its system call instruction, whose
// signal context is `context`, goes on at that call's cancel path.
void cancel_guarded_call_about_to_begin(void* context);

// A system call of up to three arguments that fails with EINTR, without
// entering the kernel, when a control signal is recorded before it or
// arrives before its system call instruction: every wait is one. Returns the
// kernel's result (a negative errno on failure).
// The table entry joins the section group of the code around it ("?"), so
// that the linker drops it with a copy of that code that it discards (an
// inline function kept once of several objects' copies).
inline long guarded_syscall(long number, long a, long b, long c) {
#if defined(__x86_64__)
  long result;
  __asm__ volatile(
      "1:\tcmpl $0, %[recorded]\n\t"
      "jne 3f\n"
      "2:\tsyscall\n\t"
      "jmp 4f\n"
      "3:\tmovq $-4, %%rax\n"
      "4:\n\t"
      ".pushsection riroze_guarded_calls, \"a?\"\n\t"
      ".balign 4\n\t"
      ".long 1b - ., 2b - ., 3b - .\n\t"
      ".popsection"
      : "=a"(result)
      : "0"(number), "D"(a), "S"(b), "d"(c), [recorded] "m"(g_recorded_control_signal)
      : "rcx", "r11", "memory", "cc");
  return result;
#else
  if (g_recorded_control_signal != 0) return -EINTR;
  const long result = syscall(number, a, b, c);
  return result < 0 ? -errno : result;
#endif
}

inline ssize_t direct_transfer(long number, int fd, const void* data, std::size_t len) {
  const long result = guarded_syscall(number, fd, reinterpret_cast<long>(data), static_cast<long>(len));
  if (result < 0 && result > -4096) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return static_cast<ssize_t>(result);
}

inline ssize_t system_read(int fd, void* buf, std::size_t len) { return direct_transfer(SYS_read, fd, buf, len); }
inline ssize_t system_write(int fd, const void* data, std::size_t len) {
  return direct_transfer(SYS_write, fd, data, len);
}

}  // namespace riroze::platform::posix
