// The standard descriptors 0, 1 and 2 as the process was started with them.
//
// A descriptor that was closed at start is an invalid standard handle for the
// whole run. It is held by /dev/null from the very start, before any
// static initialiser opens a file, so that no file opened later (by this
// layer or by a library) can take its number and pass for standard input,
// output or error.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

// What fstat said of descriptor 0, 1 or 2: its kind and the file it reaches,
// which stay the same while the descriptor does. Asked once; kept until the
// run-time layer closes or replaces the descriptor.
struct KeptFile {
  // 0 nothing kept, 1 being filled, 2 kept.
  std::atomic<int> state;
  mode_t mode;
  dev_t device;
  ino_t inode;
};
KeptFile g_kept[3];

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
  if (fd < 0 || fd > 2) return;
  g_known_open.fetch_and(~(1u << fd), std::memory_order_acq_rel);
  g_kept[fd].state.store(0, std::memory_order_release);
}

int stat_descriptor(int fd, struct stat* st) {
  if (fd < 0 || fd > 2) return fstat(fd, st);
  KeptFile& kept = g_kept[fd];
  // Acquire: pairs with the release store that follows the filling.
  if (kept.state.load(std::memory_order_acquire) == 2) {
    *st = {};
    st->st_mode = kept.mode;
    st->st_dev = kept.device;
    st->st_ino = kept.inode;
    return 0;
  }
  if (fstat(fd, st) != 0) return -1;
  int none = 0;
  // Acquire and release: only one thread fills the record.
  if (kept.state.compare_exchange_strong(none, 1, std::memory_order_acq_rel)) {
    kept.mode = st->st_mode;
    kept.device = st->st_dev;
    kept.inode = st->st_ino;
    kept.state.store(2, std::memory_order_release);
  }
  return 0;
}

// The descriptor reaches another file now: what was kept of the old one goes.
void adopt_standard_descriptor(int fd) {
  if (fd < 0 || fd > 2) return;
  g_closed_at_start.fetch_and(~(1u << fd), std::memory_order_acq_rel);
  g_kept[fd].state.store(0, std::memory_order_release);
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
