// Named pipes opened by name for both reading and writing.
//
// A pipe opened both ways makes the unit a writer of its own input and a
// reader of its own output: its reads never see the end of input, and its
// writes neither see a reader leave nor wait for one to come. Such a pipe is
// therefore held by a path-only descriptor (it counts as neither reader nor
// writer) until the unit's first transfer decides the direction; the pipe is
// then opened for that direction alone, in the descriptor's place. Opening for
// reading waits for a writer, and opening for writing for a reader, as any
// pipe reader or writer does.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// One bit per descriptor number below kTrackedDescriptors: a pipe whose
// direction is still open.
constexpr int kTrackedDescriptors = 1024;
std::atomic<uint64_t> g_undecided[kTrackedDescriptors / 64];

void mark(int fd, bool undecided) {
  const uint64_t bit = uint64_t{1} << (fd % 64);
  if (undecided) g_undecided[fd / 64].fetch_or(bit, std::memory_order_release);
  else g_undecided[fd / 64].fetch_and(~bit, std::memory_order_release);
}

}  // namespace

int open_pipe_undecided(const char* name) {
  const int fd = keep_above_standard_descriptors(::open(name, O_PATH | O_CLOEXEC));
  if (fd < 0) return -1;
  if (fd >= kTrackedDescriptors) {
    // No room to note it: open it both ways, as a plain open would.
    const int both = reopen_pipe(fd, O_RDWR);
    ::close(fd);
    return both;
  }
  mark(fd, true);
  return fd;
}

bool pipe_direction_undecided(int fd) {
  if (fd < 0 || fd >= kTrackedDescriptors) return false;
  return (g_undecided[fd / 64].load(std::memory_order_acquire) >> (fd % 64) & 1u) != 0;
}

// The path-only descriptor names the pipe itself (also a pipe reached through
// a link such as /dev/stdin), and /proc opens that very pipe again.
int reopen_pipe(int fd, int direction) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return keep_above_standard_descriptors(::open(path, direction | O_CLOEXEC | O_NOCTTY));
}

// A wait for a reader that a signal interrupts goes on, as a write would; a
// wait for a writer is a read, and a signal cuts it short on purpose.
bool settle_pipe_direction(int fd, bool for_writing) {
  int opened;
  do {
    opened = reopen_pipe(fd, for_writing ? O_WRONLY : O_RDONLY);
  } while (opened < 0 && errno == EINTR && for_writing);
  if (opened < 0) return false;
  const bool placed = dup3(opened, fd, O_CLOEXEC) == fd;
  const int e = errno;
  ::close(opened);
  if (!placed) {
    errno = e;
    return false;
  }
  mark(fd, false);
  return true;
}

void forget_pipe(int fd) {
  if (fd >= 0 && fd < kTrackedDescriptors) mark(fd, false);
}

}  // namespace riroze::platform::posix
