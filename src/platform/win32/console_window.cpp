// Windows backend: whether the process owns its console window alone, and
// the wait for Enter before that window closes.
#include <windows.h>

#include <cstring>

#include "platform/console_window.h"

namespace riroze::platform {

namespace {

// A handle of the console itself: a character device whose console mode can
// be read (the NUL device is a character device too, but no console).
bool is_console(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Room for two: the count is all that matters, and a list too small for
// every process still returns the count.
bool alone_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

bool standard_handles_on_console() {
  return is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) &&
         is_console(STD_ERROR_HANDLE);
}

// Input typed before the prompt was shown is dropped, so that only an Enter
// pressed after it ends the wait. The read is in line mode with echo:
// Enter ends it. Control-C cuts the read short, which ends the wait too.
void wait_for_enter_on_console(const char* prompt, std::size_t len) {
  if (!is_console(STD_OUTPUT_HANDLE) || !is_console(STD_INPUT_HANDLE)) return;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD written = 0;
  WriteConsoleA(out, prompt, static_cast<DWORD>(len), &written, nullptr);
  FlushConsoleInputBuffer(in);
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode) != 0) {
    SetConsoleMode(in, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  }
  char line[256];
  for (;;) {
    DWORD got = 0;
    if (ReadConsoleA(in, line, sizeof line, &got, nullptr) == 0 || got == 0) return;
    if (std::memchr(line, '\n', got) != nullptr || std::memchr(line, '\r', got) != nullptr) return;
  }
}

}  // namespace riroze::platform
