// The read and write system calls made directly. The C library's read() and
// write() are also thread cancellation points, which costs them more
// instructions than the rest of a record's way in or out; this layer never
// cancels a thread. On x86-64 the call is made here, without the C library's
// variadic syscall() around it. Both return what the C library's calls
// return: the byte count, or -1 with errno set.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace riroze::platform::posix {

inline ssize_t direct_transfer(long number, int fd, const void* data, std::size_t len) {
#if defined(__x86_64__)
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "0"(number), "D"(static_cast<long>(fd)), "S"(data), "d"(len)
                   : "rcx", "r11", "memory");
  if (result < 0 && result > -4096) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return static_cast<ssize_t>(result);
#else
  return static_cast<ssize_t>(syscall(number, fd, data, len));
#endif
}

inline ssize_t system_read(int fd, void* buf, std::size_t len) { return direct_transfer(SYS_read, fd, buf, len); }
inline ssize_t system_write(int fd, const void* data, std::size_t len) {
  return direct_transfer(SYS_write, fd, data, len);
}

}  // namespace riroze::platform::posix
