// The low-level writers of the Linux backend: a write that goes on until every
// byte is out, and the text-mode converter that sends every LF as CR LF.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

std::atomic<RawWrite> g_raw_write{nullptr};

// A write to a pipe whose reader has gone must fail with EPIPE (Windows:
// broken pipe) instead of killing the process with SIGPIPE. The signal's
// default action is therefore replaced by "ignore" once, before the first
// write; a handler that the program installed itself is left alone.
void quiet_broken_pipes() {
  static std::atomic<bool> done{false};
  if (done.load(std::memory_order_acquire)) return;
  struct sigaction current;
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
      (current.sa_flags & SA_SIGINFO) == 0) {
    signal(SIGPIPE, SIG_IGN);
  }
  done.store(true, std::memory_order_release);
}

// The plain write system call. The C library's write() is also a thread
// cancellation point, which costs it more instructions than the whole rest of
// a record's way out; this layer never cancels a thread.
ssize_t system_write(int fd, const void* data, std::size_t len) {
  return static_cast<ssize_t>(syscall(SYS_write, fd, data, len));
}

}  // namespace

void set_raw_write(RawWrite fn) { g_raw_write.store(fn, std::memory_order_release); }

bool write_all(int fd, const void* data, std::size_t len, std::size_t* written) {
  quiet_broken_pipes();
  RawWrite raw = g_raw_write.load(std::memory_order_acquire);
  if (raw == nullptr) raw = &system_write;
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  bool ok = true;
  // One call even for 0 bytes, so that an invalid descriptor is still reported.
  do {
    const ssize_t n = raw(fd, p + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0 && len > done) {  // no progress and no error: give up rather than spin
      errno = EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  } while (done < len);
  if (written != nullptr) *written = done;
  return ok;
}

bool write_crlf(int fd, const char* data, std::size_t len) {
  char out[4096];
  // The common cases, a record whose only LF is its last byte or text without
  // any LF, that fit the converter's buffer: the same single write as the
  // general loop below makes, with one scan and at most one copy.
  if (len > 0 && len <= sizeof out - 2) {
    const void* lf = std::memchr(data, '\n', len);
    if (lf == nullptr) return write_all(fd, data, len, nullptr);
    if (lf == data + len - 1) {
      std::memcpy(out, data, len - 1);
      out[len - 1] = '\r';
      out[len] = '\n';
      return write_all(fd, out, len + 1, nullptr);
    }
  }
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < len) {
    // Copy up to the next LF, as far as the buffer holds.
    const void* lf = std::memchr(data + i, '\n', len - i);
    const std::size_t run_end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : len;
    std::size_t take = run_end - i;
    if (take > sizeof out - used) take = sizeof out - used;
    std::memcpy(out + used, data + i, take);
    used += take;
    i += take;
    if (i == run_end && lf != nullptr && used + 2 <= sizeof out) {
      out[used++] = '\r';
      out[used++] = '\n';
      ++i;
    }
    if (used + 2 > sizeof out) {
      if (!write_all(fd, out, used, nullptr)) return false;
      used = 0;
    }
  }
  return len == 0 || used == 0 || write_all(fd, out, used, nullptr);
}

}  // namespace riroze::platform::posix
