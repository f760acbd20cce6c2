// issue_diagnostic: composes the report line of a numbered diagnostic (prefix
// of its severity with the number, the text with its arguments, CR LF) and
// hands it to the disposition.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/report_internal.h"
#include "diagnostics/report_io.h"
#include "platform/process.h"

namespace riroze {

namespace diag {

namespace {

// The catalogue text is copied before use; a text that does not fit is
// reported as row 500.
constexpr std::size_t kTextCopySize = 393;
// The text with its arguments; longer results are cut to 394 characters.
constexpr std::size_t kFormattedSize = 395;
// Room the exact-size buffer adds to the prefix format and the text: the
// number's digits in place of its conversion, CR LF and the NUL.
constexpr std::size_t kExactSlack = 21;

bool copy_text(char (&dest)[kTextCopySize], const char* text) {
  const std::size_t len = std::strlen(text);
  if (len > kTextCopySize - 1) return false;
  std::memcpy(dest, text, len + 1);
  return true;
}

// The line written when no report buffer at all could be had.
void write_memory_line(int32_t number) {
  char line[300];
  const int len = std::snprintf(line, sizeof line, "%s\n",
                                diagnostic_text(DIAG_NO_MESSAGE_BUFFER, 1, static_cast<int>(number)));
  redirect_error_stream_once();
  if (len > 0) platform::process().stderr_stream_write(line, std::strlen(line));
}

}  // namespace

void vissue_diagnostic(int32_t number_in, int argc, va_list args) {
  const int32_t number = number_in & 0xFFFF;
  const ReportIo& io = report_io();
  char* report = take_report_buffer();
  ReportBufferKind kind = report != nullptr ? REPORT_BUFFER_FULL : REPORT_BUFFER_NONE;

  int32_t severity = SEVERITY_SEVERE;
  const char* text = nullptr;
  char copy[kTextCopySize];
  int32_t text_row = number;
  if (lookup_diagnostic(number, &severity, &text) != 0 || !copy_text(copy, text)) {
    text_row = DIAG_MESSAGE_NOT_FOUND;
    if (lookup_diagnostic(text_row, &severity, &text) != 0) text = "";
    // With arguments the text is a format: a localized one must not differ.
    if (argc >= 1) text = format_for(text_row, text);
    std::snprintf(copy, sizeof copy, "%s\n", text);
  }

  const char* body = copy;
  char formatted[kFormattedSize];
  if (argc >= 1) {
    const char* format = copy;
    if (text_row == number) format = format_for(number, copy);
    std::vsnprintf(formatted, sizeof formatted, format, args);
    body = formatted;
  }

  fill_message_target(body);
  redirect_error_stream_once();

  const char* prefix_format = severity_prefix(severity);
  char prefix[256];
  std::snprintf(prefix, sizeof prefix, prefix_format, static_cast<int>(number));

  if (report != nullptr) {
    std::snprintf(report, kReportBufferSize, "%s%s\r\n", prefix, body);
  } else {
    const std::size_t size = std::strlen(prefix_format) + std::strlen(body) + kExactSlack;
    report = static_cast<char*>(io.allocate(size));
    if (report != nullptr) {
      kind = REPORT_BUFFER_EXACT;
      std::snprintf(report, size, "%s%s\r\n", prefix, body);
    } else {
      write_memory_line(number);
    }
  }
  dispose_report(number, severity, report, kind);
}

}  // namespace diag

void issue_diagnostic(int32_t number, int argc, ...) {
  va_list args;
  va_start(args, argc);
  diag::vissue_diagnostic(number, argc, args);
  va_end(args);
}

}  // namespace riroze
