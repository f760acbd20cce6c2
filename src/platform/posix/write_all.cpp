// The low-level writers of the Linux backend: a write that goes on until every
// byte is out, and the text-mode converter that sends every LF as CR LF.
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

// Set while a write is the bare system call: the signals are prepared, no
// file-size limit applies and no test has replaced the write. Kept by the
// two places that change any of the three.
std::atomic<bool> g_bare_writes{false};

void note_bare_writes() {
  g_bare_writes.store(g_writes_prepared.load(std::memory_order_acquire) &&
                           g_file_size_limit.load(std::memory_order_relaxed) == RLIM_INFINITY &&
                           g_raw_write.load(std::memory_order_acquire) == nullptr,
                       std::memory_order_release);
}

__attribute__((noinline)) void prepare_writes_once() {
  ignore_if_default(SIGPIPE);
  ignore_if_default(SIGXFSZ);
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) g_file_size_limit.store(limit.rlim_cur);
  g_writes_prepared.store(true, std::memory_order_release);
  note_bare_writes();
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

// Text without LF up to kOneWrite bytes goes out as it is, in one write;
// anything else is converted in a buffer of kConverterBuffer bytes, which
// also makes a single write of anything up to kOneWrite bytes. A record of
// up to kShortRecord bytes with a byte to spare behind it and an LF as its
// last byte only is converted in place (write_crlf_in_place).
constexpr std::size_t kConverterBuffer = 4096;
constexpr std::size_t kOneWrite = kConverterBuffer - 2;
constexpr std::size_t kShortRecord = 512;
}  // namespace

void set_raw_write(RawWrite fn) {
  g_raw_write.store(fn, std::memory_order_release);
  note_bare_writes();
}

// write_all, inline in the converter below too: a record's way out is one
// call shorter.
__attribute__((always_inline)) inline bool write_all_inline(int fd, const void* data, std::size_t len,
                                                             std::size_t* written) {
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

bool write_all(int fd, const void* data, std::size_t len, std::size_t* written) {
  return write_all_inline(fd, data, len, written);
}

// Every LF as CR LF, in as few writes as the buffer allows.
bool write_crlf(int fd, const char* data, std::size_t len) {
  if (len > 0 && len <= kOneWrite && std::memchr(data, '\n', len) == nullptr) {
    return write_all_inline(fd, data, len, nullptr);
  }
  char out[kConverterBuffer];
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

bool write_crlf_lines(int fd, const char* data, std::size_t len, std::size_t* sent) {
  char out[kConverterBuffer];
  std::size_t used = 0;       // converted bytes in `out`
  std::size_t whole = 0;      // of them, those up to the end of its last whole line
  std::size_t whole_end = 0;  // the end of that line in `data`
  std::size_t done = 0;       // the bytes of `data` that went out
  bool ok = true;
  for (std::size_t i = 0; i < len; ++i) {
    if (used + 2 > sizeof out) {
      // Full: its whole lines go out, the start of the next one moves up;
      // a line longer than the buffer goes out in pieces.
      const std::size_t cut = whole > 0 ? whole : used;
      if (!write_all(fd, out, cut, nullptr)) {
        ok = false;
        break;
      }
      done = whole > 0 ? whole_end : i;
      std::memmove(out, out + cut, used - cut);
      used -= cut;
      whole = 0;
    }
    if (data[i] == '\n') {
      out[used++] = '\r';
      out[used++] = '\n';
      whole = used;
      whole_end = i + 1;
    } else {
      out[used++] = data[i];
    }
  }
  if (ok && used > 0) ok = write_all(fd, out, used, nullptr);
  if (ok) done = len;
  if (sent != nullptr) *sent = done;
  return ok;
}

namespace {

// A record whose last byte is its only LF, moved up by the CR: the one write
// when it took every byte, and what write_all_inline does otherwise. Out of
// line, so that the common case needs no registers of its own across the write.
__attribute__((noinline)) bool write_moved_record(int fd, char* data, std::size_t len, bool written_once,
                                                  ssize_t first) {
  const char behind = data[len];
  data[len - 1] = '\r';
  data[len] = '\n';
  const bool ok = written_once ? continue_writes(fd, data, len + 1, nullptr, first, nullptr)
                               : write_all_inline(fd, data, len + 1, nullptr);
  data[len - 1] = '\n';
  data[len] = behind;
  return ok;
}

inline bool writes_are_bare() { return g_bare_writes.load(std::memory_order_acquire); }

}  // namespace

bool write_crlf_in_place(int fd, char* data, std::size_t len, bool line) {
  // A record whose only LF is its last byte (an empty record is its LF
  // alone), moved up by the CR: the same single write as write_crlf makes,
  // without the copy. Anything else is write_crlf's.
  if (len > kShortRecord ||
      (!line && (len == 0 || data[len - 1] != '\n' || std::memchr(data, '\n', len - 1) != nullptr))) {
    return write_crlf(fd, data, len);
  }
  if (!writes_are_bare()) return write_moved_record(fd, data, len, false, 0);
  const char behind = data[len];
  data[len - 1] = '\r';
  data[len] = '\n';
  const ssize_t n = system_write(fd, data, len + 1);
  data[len - 1] = '\n';
  data[len] = behind;
  if (n >= 0 && static_cast<std::size_t>(n) == len + 1) return true;
  return write_moved_record(fd, data, len, true, n);
}

}  // namespace riroze::platform::posix
