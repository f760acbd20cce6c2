// The standard descriptors 0, 1 and 2 as the process was started with them.
//
// A descriptor that was closed at start is an invalid standard handle for the
// whole run. It is held by /dev/null from the very start, before any
// static initialiser opens a file, so that no file opened later (by this
// layer or by a library) can take its number and pass for standard input,
// output or error.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// Bit n set: descriptor n was closed when the process started.
std::atomic<unsigned> g_closed_at_start{0};

// Bit n set: descriptor n was open when the process started and the run-time
// layer has not closed it since, so it is a valid handle without asking the
// kernel again. The start's one poll answers that for all three.
std::atomic<unsigned> g_known_open{0};

// Fills every closed standard descriptor with /dev/null and notes it. One
// poll tells which are closed: a closed descriptor answers POLLNVAL. Runs with
// the first of the executable's static initialisers (the earliest priority a
// program may use, shared only with the run-time layer's own initialiser,
// which opens no file); only the shared libraries' initialisers come before.
__attribute__((constructor(101))) void reserve_closed_standard_descriptors() {
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(fds, 3, 0) < 0) return;
  unsigned closed = 0;
  for (int fd = 0; fd < 3; ++fd) {
    if ((fds[fd].revents & POLLNVAL) == 0) continue;
    closed |= 1u << fd;
    // The lowest free number is this one: the lower ones are open or filled.
    const int filler = ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (filler >= 0 && filler != fd) {
      dup3(filler, fd, O_CLOEXEC);
      ::close(filler);
    }
  }
  g_closed_at_start.store(closed, std::memory_order_release);
  g_known_open.store(~closed & 7u, std::memory_order_release);
}

}  // namespace

bool standard_descriptor_closed_at_start(int fd) {
  return fd >= 0 && fd < 3 && (g_closed_at_start.load(std::memory_order_acquire) >> fd & 1u) != 0;
}

bool standard_descriptor_known_open(int fd) {
  return fd >= 0 && fd < 3 && (g_known_open.load(std::memory_order_acquire) >> fd & 1u) != 0;
}

void forget_standard_descriptor(int fd) {
  if (fd >= 0 && fd < 3) g_known_open.fetch_and(~(1u << fd), std::memory_order_acq_rel);
}

void adopt_standard_descriptor(int fd) {
  if (fd >= 0 && fd < 3) g_closed_at_start.fetch_and(~(1u << fd), std::memory_order_acq_rel);
}

int keep_above_standard_descriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int e = errno;
  ::close(fd);
  errno = e;
  return moved;
}

}  // namespace riroze::platform::posix
