// TEMPORARY stand-in until the traceback is written.
#include "diagnostics/diagnostics.h"
#include "diagnostics/exception_filter.h"
namespace riroze {
void append_traceback(ExceptionInfo*, char*) {}
void register_console_control_handler() {}
int console_control_handler(uint32_t) { return 0; }
int guard_filter(ExceptionInfo*) { return 0; }
}
