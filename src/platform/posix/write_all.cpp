// The low-level write of the Linux backend: a write that goes on until every
// byte is out.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/control.h"
#include "platform/posix/direct_syscall.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

std::atomic<RawWrite> g_raw_write{nullptr};

// A write to a pipe whose reader has gone must fail with EPIPE (Windows:
// broken pipe), and a write past the file-size limit with EFBIG, instead of
// killing the process with SIGPIPE or SIGXFSZ. The two signals' default
// actions are therefore replaced by "ignore" once, before the first write; a
// handler that the program installed itself is put back at once. One call
// where the action is the default, as it is unless the program chose another.
void ignore_if_default(int signo) {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous;
  if (sigaction(signo, &ignore, &previous) != 0) return;
  if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0) {
    sigaction(signo, &previous, nullptr);
  }
}

// The soft file-size limit, read once with the write signals' set-up (the
// process never changes it); RLIM_INFINITY when there is none.
std::atomic<rlim_t> g_file_size_limit{RLIM_INFINITY};

std::atomic<bool> g_writes_prepared{false};

__attribute__((noinline)) void prepare_writes_once() {
  ignore_if_default(SIGPIPE);
  ignore_if_default(SIGXFSZ);
  struct rlimit limit;
  // Relaxed: the release store of the flag below publishes it.
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) g_file_size_limit.store(limit.rlim_cur, std::memory_order_relaxed);
  g_writes_prepared.store(true, std::memory_order_release);
}

inline void prepare_writes() {
  if (!g_writes_prepared.load(std::memory_order_acquire)) prepare_writes_once();
}

// True when writing `len` bytes to `fd` would carry a regular file past the
// file-size limit. Such a write would stop at the limit, cutting the record
// (and perhaps a double-byte character) in two; it is refused whole instead,
// as a full disk refuses a write on Windows. Only asked with a limit set.
__attribute__((noinline)) bool passes_file_size_limit(int fd, std::size_t len, rlim_t limit) {
  if (len == 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int mode = fcntl(fd, F_GETFL);
  const off_t at = mode >= 0 && (mode & O_APPEND) != 0 ? st.st_size : lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  return static_cast<rlim_t>(at) + len > limit;
}

// Costs one comparison without a limit.
inline bool would_pass_file_size_limit(int fd, std::size_t len) {
  const rlim_t limit = g_file_size_limit.load(std::memory_order_relaxed);
  return limit != RLIM_INFINITY && passes_file_size_limit(fd, len, limit);
}

// The loop of write_all after its first write returned `first`: continues a
// write that took part of the bytes, retries an interrupted one, waits on a
// descriptor in non-blocking mode, and gives up on a failure or on a write
// that made no progress.
__attribute__((noinline)) bool continue_writes(int fd, const char* p, std::size_t len, std::size_t* written,
                                               ssize_t first, RawWrite raw) {
  std::size_t done = 0;
  bool ok = true;
  ssize_t n = first;
  for (;;) {
    if (n < 0) {
      // Interrupted, or in non-blocking mode that another program chose and
      // now ready: write again, lose nothing. A control event that waits for
      // this thread (no control thread exists) interrupted it: the write
      // fails, and the failure hands the event over.
      if ((errno == EINTR && control_event_state() != CONTROL_EVENT_FOR_THIS_THREAD) ||
          (would_block(errno) && wait_until_ready(fd, true))) {
        if (done >= len) break;
        n = raw == nullptr ? system_write(fd, p + done, len - done) : raw(fd, p + done, len - done);
        continue;
      }
      ok = false;
      break;
    }
    if (n == 0 && len > done) {  // no progress and no error: give up rather than spin
      errno = EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
    if (done >= len) break;
    n = raw == nullptr ? system_write(fd, p + done, len - done) : raw(fd, p + done, len - done);
  }
  if (written != nullptr) *written = done;
  return ok;
}

}  // namespace

void set_raw_write(RawWrite fn) { g_raw_write.store(fn, std::memory_order_release); }

bool write_all(int fd, const void* data, std::size_t len, std::size_t* written) {
  prepare_writes();
  if (would_pass_file_size_limit(fd, len)) {
    if (written != nullptr) *written = 0;
    errno = EFBIG;
    return false;
  }
  const RawWrite raw = g_raw_write.load(std::memory_order_acquire);
  const char* p = static_cast<const char*>(data);
  // One call even for 0 bytes, so that an invalid descriptor is still reported.
  const ssize_t n = raw == nullptr ? system_write(fd, p, len) : raw(fd, p, len);
  if (n >= 0 && static_cast<std::size_t>(n) == len) {
    if (written != nullptr) *written = len;
    return true;
  }
  return continue_writes(fd, p, len, written, n, raw);
}

}  // namespace riroze::platform::posix
