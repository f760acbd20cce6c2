// Numbered diagnostics: the catalogue, the report and its disposition, and the
// failure path of every record statement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/diagnostic_numbers.h"

namespace riroze {

struct ExceptionInfo;
struct UnitBlock;

enum Severity : int32_t {
  SEVERITY_NONE = 0,
  SEVERITY_INFO = 1,
  SEVERITY_WARNING = 2,
  SEVERITY_ERROR = 3,
  SEVERITY_SEVERE = 4,
};

struct DiagnosticEntry {
  int32_t number;
  int32_t severity;
  const char* text;
};

inline constexpr int kDiagnosticCount = 469;
extern const DiagnosticEntry DiagnosticCatalogue[kDiagnosticCount];

inline constexpr std::size_t kReportBufferSize = 16384;

// 0 and the row's severity and text, or 1 when the number is not in the catalogue.
int lookup_diagnostic(int32_t number, int32_t* severity, const char** text);
// The text of a diagnostic with its arguments, in a static 256-byte buffer.
const char* diagnostic_text(int32_t number, int argc, ...);
// Composes and disposes of a report. Arguments follow the count: the I/O layer
// passes (int unit, const char* file name); others pass what their text needs.
void issue_diagnostic(int32_t number, int argc, ...);
// Puts a finished report where it belongs (log file, display).
void write_report(const char* report, std::size_t len, int32_t number);
// Appends the traceback behind the text in the 16384-byte report buffer.
void append_traceback(ExceptionInfo* info, char* report_buffer);
// Frees the localized message module and its prefixes (runtime_finish).
void release_message_module();

// Console control events (control_events.cpp): registered by runtime_init.
void register_console_control_handler();
int console_control_handler(uint32_t event);

}  // namespace riroze
