// The standard output stream of the C library in text mode, the standard
// error stream (every LF goes out as CR LF), and the small file appends of the
// diagnostic log. The error stream is the backend's own writer, not the C
// library's: reports of processor exceptions go through it, and they must not
// wait for a stream lock or an allocation that the faulting thread may hold.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/streams.h"
#include "platform/threads.h"
#include "platform/win32/console_text.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform {

void stdout_stream_write(const char* data, std::size_t len) { std::fwrite(data, 1, len, stdout); }

void stdout_stream_flush() { std::fflush(stdout); }

namespace {
// Keeps one caller's text together when it takes more than one write.
CriticalSection g_stderr_lock;
win32::ConsoleText g_stderr_text = {0, false};
}  // namespace

// Unbuffered, to the process's standard error handle; failed writes are
// ignored, as the callers do.
void stderr_stream_write(const char* data, std::size_t len) {
  g_stderr_lock.enter();
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (win32::needs_wide_console(handle)) {
    (void)win32::write_wide_console(&g_stderr_text, handle, data, len);
  } else {
    (void)win32::write_crlf(handle, data, len);
  }
  g_stderr_lock.leave();
}

namespace {
// Opens a file, creating it when missing, with append access only, so that
// every write goes to its end. The name is opened in its UTF-16 form
// (wide_names.h).
HANDLE open_for_append(const char* path) {
  const win32::WideName wide(path);
  if (wide.get() == nullptr) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.get(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

// The file is opened first, so that a failure leaves the stream as it was,
// with append access only, so that every write goes to its end; then it
// becomes the process's standard error handle and the C library's
// descriptor 2.
bool stderr_stream_reopen_append(const char* path) {
  const HANDLE file = open_for_append(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT);
  if (fd < 0) {
    CloseHandle(file);
    return false;
  }
  g_stderr_lock.enter();
  std::fflush(stderr);
  const bool moved = _dup2(fd, _fileno(stderr)) == 0;
  _close(fd);
  if (moved) {
    std::clearerr(stderr);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
  }
  g_stderr_lock.leave();
  return moved;
}

bool append_file_text(const char* path, const char* data, std::size_t len) {
  const win32::WideName wide(path);
  if (wide.get() == nullptr) return false;
  FILE* file = _wfopen(wide.get(), L"at");
  if (file == nullptr) return false;
  std::fwrite(data, 1, len, file);
  std::fclose(file);
  return true;
}

// One WriteFile at the end of the file: a handle with append access only
// always writes there.
bool append_file_raw(const char* path, const char* data, std::size_t len) {
  const HANDLE file = open_for_append(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(len), &written, nullptr);
  CloseHandle(file);
  return true;
}

void stderr_handle_write_raw(const char* data, std::size_t len) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), data, static_cast<DWORD>(len), &written, nullptr);
}

}  // namespace riroze::platform
