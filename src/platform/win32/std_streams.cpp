// The standard output stream of the C library in text mode, the standard
// error stream (every LF goes out as CR LF), and the small file appends of the
// diagnostic log. The error stream is the backend's own writer, not the C
// library's: reports of processor exceptions go through it, and they must not
// wait for a stream lock or an allocation that the faulting thread may hold.
#include <windows.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/streams.h"
#include "platform/text_mode.h"
#include "platform/threads.h"
#include "platform/win32/append_open.h"
#include "platform/win32/console_text.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform {

void stdout_stream_write(const char* data, std::size_t len) { std::fwrite(data, 1, len, stdout); }

void stdout_stream_flush() { std::fflush(stdout); }

namespace {
// Keeps one caller's text together when it takes more than one write.
CriticalSection g_stderr_lock;
win32::ConsoleText g_stderr_text = {0, false};

// The pieces of converted text of the error stream and the log: 1 KiB, the
// writes that these handles have always had.
constexpr std::size_t kPiece = 1024;

// The byte writers of converted text: the file table's write to a handle, and
// the wide conversion of the error stream's console.
bool write_handle(void* handle, const char* data, std::size_t len) {
  return native_files().write_file(reinterpret_cast<Handle>(handle), data, static_cast<uint32_t>(len), nullptr);
}
bool write_wide(void* handle, const char* data, std::size_t len) {
  return win32::write_wide_console(&g_stderr_text, static_cast<HANDLE>(handle), data, len);
}
}  // namespace

// Unbuffered, to the process's standard error handle; failed writes are
// ignored, as the callers do.
void stderr_stream_write(const char* data, std::size_t len) {
  g_stderr_lock.enter();
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  const ByteSink sink = {win32::needs_wide_console(handle) ? &write_wide : &write_handle, handle};
  (void)write_text(sink, data, len, kPiece, false, nullptr);
  g_stderr_lock.leave();
}

namespace {
// Opens a file, creating it when missing, with append access only, so that
// every write goes to its end. The name is opened in its UTF-16 form
// (wide_names.h), without the heap (append_open.h).
HANDLE open_for_append(const char* path) {
  const win32::WideName wide(path);
  if (wide.get() == nullptr) return INVALID_HANDLE_VALUE;
  return win32::open_for_append(wide.get());
}
}  // namespace

// The file is opened first, so that a failure leaves the stream as it was;
// then it becomes the process's standard error handle, which is all that the
// error stream writes to (stderr_stream_write). The C library's descriptor 2
// is not moved: nothing writes through it, and a process started without
// standard handles (DETACHED_PROCESS) has none to move. The handle it
// replaces stays open, as a unit may still hold it.
bool stderr_stream_reopen_append(const char* path) {
  const HANDLE file = open_for_append(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  g_stderr_lock.enter();
  const bool moved = SetStdHandle(STD_ERROR_HANDLE, file) != FALSE;
  g_stderr_lock.leave();
  if (!moved) CloseHandle(file);
  return moved;
}

// The backend's own writer (every LF as CR LF), not a C library stream: no
// heap and no stream lock, as a processor exception's report may come here.
bool append_file_text(const char* path, const char* data, std::size_t len) {
  const HANDLE file = open_for_append(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  (void)write_text({&write_handle, file}, data, len, kPiece, false, nullptr);
  CloseHandle(file);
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
