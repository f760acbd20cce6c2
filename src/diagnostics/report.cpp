// TEMPORARY stand-in until the diagnostics are written.
#include "diagnostics/diagnostics.h"
namespace riroze {
const DiagnosticEntry DiagnosticCatalogue[DIAGNOSTIC_COUNT] = {};
// A result of 1 means no such row and leaves both outputs unwritten, so the caller must check it
// before reading severity or text.
int lookup_diagnostic(int32_t, int32_t*, const char**) { return 1; }
const char* diagnostic_text(int32_t, int, ...) { return ""; }
void issue_diagnostic(int32_t, int, ...) {}
void write_report(const char*, std::size_t, int32_t) {}
int32_t io_error_return(int32_t, int32_t c, int32_t, UnitBlock*) { return c; }
void release_message_module() {}
}
