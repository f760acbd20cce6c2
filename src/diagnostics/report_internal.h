// What the files of the diagnostics layer share among themselves: the catalogue
// search, the localized texts, the composition's helpers, the disposition and
// the message target of the statement being disposed of.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "diagnostics/diagnostics.h"
#include "diagnostics/statement_report.h"

namespace riroze::diag {

// The built-in row of a number, or null.
const DiagnosticEntry* find_catalogue_row(int32_t number);

// ---- localized texts (message_module.cpp) ----

// Loads the localized module on first use (lookup, diagnostic_text and the
// system-error line all start with this).
void ensure_message_module();
// The severity's prefix format (built-in or a checked localized copy).
const char* severity_prefix(int32_t severity);
// The program-name buffer ("riroze" unless localized).
const char* program_name();
// The caption buffer of the windowed-image message box.
const char* caption_text();
// Returns the module state to untried, releasing a loaded module (tests).
void reset_message_module();

// ---- localized formats (localized_format.cpp) ----

// The text to use as a format for `number`: `text` itself when its
// conversions match the built-in text's, otherwise the built-in text.
const char* format_for(int32_t number, const char* text);

// ---- composition and disposition ----

enum ReportBufferKind { REPORT_BUFFER_NONE, REPORT_BUFFER_FULL, REPORT_BUFFER_EXACT };

// ---- the report buffer (report_buffer.cpp) ----

// Marks the calling thread as the one reporting a processor exception, until
// end_fault_report: its reports take the reserved buffer, never the heap.
void begin_fault_report();
void end_fault_report();
// A 16384-byte report buffer (reserved or from the heap); null when none.
char* take_report_buffer();
// Gives back a buffer from take_report_buffer or an exact-size one.
void release_report_buffer(char* buffer);

void vissue_diagnostic(int32_t number, int argc, va_list args);
// Part two of issue_diagnostic: traceback, write, and return or end.
void dispose_report(int32_t number, int32_t severity, char* report, ReportBufferKind kind);

// Reopens the error stream onto FORT0 the first time it is called.
void redirect_error_stream_once();
void reset_error_stream_redirection();  // tests


}  // namespace riroze::diag
