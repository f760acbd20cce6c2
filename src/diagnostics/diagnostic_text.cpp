// diagnostic_text: the text of a diagnostic with its arguments filled in,
// without prefix; used for message variables and by program stop.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diagnostics/report_internal.h"

namespace riroze {

const char* diagnostic_text(int32_t number, int argc, ...) {
  // One buffer per thread, overwritten by the next call on that thread.
  thread_local char buffer[256];
  int32_t severity = 0;
  const char* text = nullptr;
  if (lookup_diagnostic(number, &severity, &text) != 0) {
    // Callers pass catalogue numbers only; anything else reads as row 500.
    number = DIAG_MESSAGE_NOT_FOUND;
    if (lookup_diagnostic(number, &severity, &text) != 0) text = "";
  }
  if (argc < 1) {
    std::memset(buffer, 0, sizeof buffer);
    std::strncpy(buffer, text, sizeof buffer - 1);
    return buffer;
  }
  va_list args;
  va_start(args, argc);
  std::vsnprintf(buffer, sizeof buffer, diag::format_for(number, text), args);
  va_end(args);
  return buffer;
}

}  // namespace riroze
