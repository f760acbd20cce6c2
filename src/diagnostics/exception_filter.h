// The filter of the guarded region around runtime_init and the main program,
// and the processor exception reporter behind it.
#pragma once

#include "platform/signals.h"

namespace riroze {

struct ExceptionInfo;

// The guarded region's filter: keeps the exception for the reporter, passes
// floating-point codes through the IEEE step, calls the reporter and
// reinstalls a signal action it hands back. Returns a platform filter answer.
int guard_filter(ExceptionInfo* info);

// The processor exception reporter: names the exception as a diagnostic and
// answers 1 (leave the guarded region) or 0 (pass it on). Sets *signal_number
// and *action when a signal row consulted the signal's action; the caller then
// reinstalls that action when it is not 0.
int exception_report_filter(ExceptionInfo* info, int* signal_number,
                            platform::SignalAction* action);

}  // namespace riroze
