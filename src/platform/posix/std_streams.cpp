// The standard output and standard error streams of the Linux backend, in text
// mode (every LF goes out as CR LF, so the bytes match Windows), and the small
// file appends of the diagnostic log.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_io.h"
#include "platform/streams.h"
#include "platform/text_mode.h"
#include "platform/threads.h"

namespace riroze::platform {

namespace {

// The standard output stream's buffer holds converted bytes. Constant-
// initialised, so it works before and after every static constructor.
struct StdoutBuffer {
  CriticalSection lock;
  std::size_t used;
  char data[kTextPiece];
};
StdoutBuffer g_stdout = {};

CriticalSection g_stderr_lock;

// Sends the buffered bytes to descriptor 1. A failing write drops them, as a
// stream in error does; the caller holds the lock.
void flush_locked() {
  if (g_stdout.used > 0) posix::write_all(1, g_stdout.data, g_stdout.used, nullptr);
  g_stdout.used = 0;
}

// The byte writer of the standard output stream: converted text into the
// buffer, which goes out whenever the next piece would not fit; the caller
// holds the lock.
bool buffer_stdout(void*, const char* data, std::size_t len) {
  if (g_stdout.used + len > sizeof g_stdout.data) flush_locked();
  std::memcpy(g_stdout.data + g_stdout.used, data, len);
  g_stdout.used += len;
  return true;
}

// The byte writer of a descriptor: every byte, or false with errno kept.
bool write_descriptor(void* fd, const char* data, std::size_t len) {
  return posix::write_all(*static_cast<const int*>(fd), data, len, nullptr);
}

// Flushes the standard output stream when the process ends through a return
// from main or any other normal exit that does not pass exit_process.
struct FlushAtExit {
  ~FlushAtExit() { stdout_stream_flush(); }
};
FlushAtExit g_flush_at_exit;

// Opens a file for appending, creating it when missing. Opening does not wait:
// a named pipe without a reader fails (ENXIO) like any file that cannot be
// opened, instead of holding the report back until a reader comes. The
// writes that follow wait as usual (write_all waits out non-blocking mode).
int open_for_append(const char* path) {
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  return posix::keep_above_standard_descriptors(::open(path, flags, 0666));
}

// A report's text to `fd` in text mode, in writes of whole lines. A write
// that would carry a regular file past the file-size limit is refused whole
// (write_all), so no line is cut in two; the lines of a refused write then go
// out one at a time, as far as they fit, and nothing that went out goes out
// again. A report thus keeps its first line when only its traceback does not
// fit, and appears once. (A line longer than the converter's buffer, which no
// report has, may go out in part; nothing follows it then.)
void write_report_text(int fd, const char* data, std::size_t len) {
  const ByteSink sink = {&write_descriptor, &fd};
  std::size_t sent = 0;
  if (write_text(sink, data, len, kTextPiece, true, &sent) || errno != EFBIG) return;
  if (sent > 0 && data[sent - 1] != '\n') return;
  while (sent < len) {
    const void* lf = std::memchr(data + sent, '\n', len - sent);
    const std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : len;
    if (!write_text(sink, data + sent, end - sent, kTextPiece, false, nullptr)) break;
    sent = end;
  }
}

}  // namespace

void stdout_stream_write(const char* data, std::size_t len) {
  g_stdout.lock.enter();
  (void)write_text({&buffer_stdout, nullptr}, data, len, kTextPiece, false, nullptr);
  g_stdout.lock.leave();
}

void stdout_stream_flush() {
  g_stdout.lock.enter();
  flush_locked();
  g_stdout.lock.leave();
}

// Unbuffered; the lock keeps one caller's text together when it takes more
// than one write.
void stderr_stream_write(const char* data, std::size_t len) {
  g_stderr_lock.enter();
  write_report_text(2, data, len);
  g_stderr_lock.leave();
}

// The file takes descriptor 2's place, so the stream and the process's
// standard error handle both follow it (also when descriptor 2 was closed at
// start: it is a valid standard handle from now on).
bool stderr_stream_reopen_append(const char* path) {
  const int fd = open_for_append(path);
  if (fd < 0) return false;
  g_stderr_lock.enter();
  const bool moved = dup2(fd, 2) == 2;
  if (moved) posix::adopt_standard_descriptor(2);
  g_stderr_lock.leave();
  ::close(fd);
  return moved;
}

bool append_file_text(const char* path, const char* data, std::size_t len) {
  const int fd = open_for_append(path);
  if (fd < 0) return false;
  write_report_text(fd, data, len);
  ::close(fd);
  return true;
}

bool append_file_raw(const char* path, const char* data, std::size_t len) {
  const int fd = open_for_append(path);
  if (fd < 0) return false;
  posix::write_all(fd, data, len, nullptr);
  ::close(fd);
  return true;
}

void stderr_handle_write_raw(const char* data, std::size_t len) {
  posix::write_all(2, data, len, nullptr);
}

}  // namespace riroze::platform
