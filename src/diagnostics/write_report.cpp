// write_report: puts a finished report where it belongs: a copy into the log
// file that FOR_DIAGNOSTIC_LOG_FILE names, then the display on the error
// stream unless FOR_DISABLE_DIAGNOSTIC_DISPLAY is on.
#include <cstdlib>

#include "diagnostics/report_internal.h"
#include "diagnostics/report_io.h"
#include "platform/process.h"
#include "runtime/environment_variables.h"

namespace riroze {

// The stack-overflow report (170) is written raw with one write, as little
// as possible being done on an exhausted stack; every other report goes
// through text streams that send each LF as CR LF, so the report line itself
// arrives as CR CR LF and traceback lines as CR LF. Failed writes are ignored.
void write_report(const char* report, std::size_t len, int32_t number) {
  const diag::ReportIo& io = diag::report_io();
  const bool raw = number == DIAG_STACK_OVERFLOW;

  // Read onto the stack in the platform's name form (on Windows from the wide
  // environment), as a processor exception's report comes here too.
  EnvName log_name;
  const char* log = env_file_name(EnvText::FOR_DIAGNOSTIC_LOG_FILE, &log_name);
  if (log != nullptr && !log_name.too_long) {
    // A log file that cannot be opened is skipped without a word.
    if (raw) {
      (void)io.append_raw(log, report, len);
    } else {
      (void)io.append_text(log, report, len);
    }
  }

  if (env_on(EnvFlag::FOR_DISABLE_DIAGNOSTIC_DISPLAY)) return;

  // A windowed image would show the report in a message box captioned
  // caption_text(). The programs on this layer are console images, so the
  // box counts as one that cannot be shown and the report goes to the error
  // stream as below.

  const platform::ProcessApi& process = platform::process();
  if (raw) {
    process.stderr_handle_write_raw(report, len);
  } else {
    process.stderr_stream_write(report, len);
  }
}

}  // namespace riroze
