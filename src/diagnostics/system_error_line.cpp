// The system-error line that precedes the report of a failed platform call:
// the program name, a colon, a blank and the system's own text for the code.
#include <cstdio>
#include <cstring>

#include "diagnostics/report_internal.h"
#include "platform/process.h"

namespace riroze::diag {

namespace {
// The system's texts are taken up to this size, as the platform gives them.
constexpr std::size_t kSystemTextSize = 1024;
}  // namespace

// The system's texts end in CR LF; a text made from row 504 is given the same
// ending. Nothing else is added, so the line reaches the error stream as
// "riroze: <text>" followed by CR CR LF.
void write_system_error_line(uint32_t code) {
  ensure_message_module();
  const platform::ProcessApi& process = platform::process();
  char text[kSystemTextSize + 1];
  std::size_t len = process.system_error_text(code, text, kSystemTextSize);
  if (len == 0 || len > kSystemTextSize) {
    std::snprintf(text, sizeof text, "%s\r\n",
                  diagnostic_text(DIAG_NO_SYSTEM_TEXT, 1, static_cast<int>(code)));
  } else {
    text[len] = '\0';
  }
  redirect_error_stream_once();
  char line[kSystemTextSize + 64];
  std::snprintf(line, sizeof line, "%s: %s", program_name(), text);
  process.stderr_stream_write(line, std::strlen(line));
}

}  // namespace riroze::diag
