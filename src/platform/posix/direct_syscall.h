// The read and write system calls made directly. The C library's read() and
// write() are also thread cancellation points, which costs them more
// instructions than the rest of a record's way in or out; this layer never
// cancels a thread. On x86-64 the call is made by the backend's own guarded
// system call, without the C library's variadic syscall() around it. Both
// return what the C library's calls return: the byte count, or -1 with errno
// set.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

extern "C" {
// The guarded system call (guarded_syscall.cpp) and the addresses that the
// control signal handler compares with an interrupted thread's position.
long riroze_guarded_syscall(long number, long a, long b, long c);
extern const char riroze_guarded_syscall_check[];
extern const char riroze_guarded_syscall_enter[];
extern const char riroze_guarded_syscall_cancel[];
}

namespace riroze::platform::posix {

// The control signal recorded for the thread that it interrupted (no control
// thread exists), 0 when none is; a guarded call made while one is recorded
// fails at once with EINTR.
extern __attribute__((visibility("hidden"))) volatile sig_atomic_t g_recorded_control_signal;

// A system call of up to three arguments that fails with EINTR, without
// entering the kernel, when a control signal is recorded before it or
// arrives before its system call instruction: every wait is one.
inline long guarded_syscall(long number, long a, long b, long c) {
#if defined(__x86_64__)
  return riroze_guarded_syscall(number, a, b, c);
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
