// The filter of the guarded region around runtime_init and the main program,
// and the processor exception reporter behind it.
#pragma once

namespace riroze {

struct ExceptionInfo;

// The guarded region's filter: keeps the exception for the reporter, passes
// floating-point codes through the IEEE step, calls the reporter and
// reinstalls a signal action it hands back. Returns a platform filter answer.
int guard_filter(ExceptionInfo* info);

}  // namespace riroze
