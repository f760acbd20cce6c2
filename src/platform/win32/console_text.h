// Windows backend: text written to a standard handle that may be a console.
//
// The text is code page 932 whose LFs text mode has already sent as CR LF
// (text_mode.h). On a console whose output code page
// is not 932 the bytes would show as other characters, so there the text is
// converted from code page 932 to UTF-16 and written with WriteConsoleW; the
// console then shows the same characters, line ends included, as a 932
// console would. Everything else (a 932 console, a file, a pipe) gets the
// bytes themselves.
#pragma once

#include <windows.h>

#include <cstddef>

namespace riroze::platform::win32 {

// One standard handle's text stream. A double-byte character may be split
// between two writes: its lead byte waits here for the next write.
struct ConsoleText {
  unsigned char pending_lead;
  bool has_pending;
};

// True when text for `handle` must go through the wide conversion.
bool needs_wide_console(HANDLE handle);

// Writes `len` bytes of code page 932 text to the console `handle` as UTF-16.
// Stack memory only: no heap, no C library stream.
// False when the console refused a write (its error is current).
bool write_wide_console(ConsoleText* stream, HANDLE handle, const char* data, std::size_t len);

}  // namespace riroze::platform::win32
