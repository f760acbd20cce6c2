// Windows backend: whether the process owns its console window alone, and
// the wait for Enter before that window closes.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/console_window.h"
#include "platform/control.h"
#include "platform/win32/console_wait.h"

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

// True from just before a wait's first read until it has ended.
std::atomic<bool> g_waiting{false};

}  // namespace

// Room for two: the count is all that matters, and a list too small for
// every process still returns the count.
bool alone_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// GetStartupInfoW copies what the parent gave; unlike the ANSI form it
// allocates nothing, so the stack-overflow reporter may ask too.
bool console_window_shown() {
  if (GetConsoleWindow() == nullptr) return false;
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) == 0 || startup.wShowWindow != SW_HIDE;
}

bool standard_handles_on_console() {
  return is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) &&
         is_console(STD_ERROR_HANDLE);
}

// Input typed before the prompt was shown is dropped, so that only an Enter
// pressed after it ends the wait. The read is in line mode with echo:
// Enter ends it. Control-C cuts the read short, which ends the wait too; for
// an event that does not, the control handler puts an Enter into the input.
// The wait marks itself under way before it looks for an event on its way,
// and the handler counts its event before it looks for a wait: whichever
// comes second sees the other, so no event is missed between the two.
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
  // Sequentially consistent: the mark is set before the event count is read
  // here, and the event's handler raises the count before it reads the mark,
  // so one of the two always sees the other.
  g_waiting.store(true, std::memory_order_seq_cst);
  if (control_event_state() == CONTROL_EVENT_NONE) {
    char line[256];
    for (;;) {
      DWORD got = 0;
      if (ReadConsoleA(in, line, sizeof line, &got, nullptr) == 0 || got == 0) break;
      if (std::memchr(line, '\n', got) != nullptr || std::memchr(line, '\r', got) != nullptr) break;
    }
  }
  g_waiting.store(false, std::memory_order_seq_cst);
}

void win32::end_wait_for_enter() {
  if (!g_waiting.load(std::memory_order_seq_cst)) return;
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = VK_RETURN;
    key.wVirtualScanCode = 0x1C;
    key.uChar.AsciiChar = '\r';
  }
  DWORD written = 0;
  WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written);
}

}  // namespace riroze::platform
