// The standard output and standard error streams of the C library in text
// mode (every LF goes out as CR LF), and the small file appends of the
// diagnostic log.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/streams.h"

namespace riroze::platform {

void stdout_stream_write(const char* data, std::size_t len) { std::fwrite(data, 1, len, stdout); }

void stdout_stream_flush() { std::fflush(stdout); }

void stderr_stream_write(const char* data, std::size_t len) {
  std::fwrite(data, 1, len, stderr);
  std::fflush(stderr);
}

// The file is opened first, so that a failure leaves the stream as it was;
// then it takes the stream's descriptor, whose change the library passes on
// to the process's standard error handle; SetStdHandle makes sure of that.
bool stderr_stream_reopen_append(const char* path) {
  const int fd = _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_TEXT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  std::fflush(stderr);
  const int target = _fileno(stderr);
  const bool moved = _dup2(fd, target) == 0;
  _close(fd);
  if (!moved) return false;
  std::clearerr(stderr);
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(target)));
  return true;
}

bool append_file_text(const char* path, const char* data, std::size_t len) {
  FILE* file = std::fopen(path, "at");
  if (file == nullptr) return false;
  std::fwrite(data, 1, len, file);
  std::fclose(file);
  return true;
}

// One WriteFile at the end of the file: a handle with append access only
// always writes there.
bool append_file_raw(const char* path, const char* data, std::size_t len) {
  const HANDLE file = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
