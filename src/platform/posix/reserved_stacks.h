// Linux backend: the stacks reserved at start-up (reserved_stacks.cpp). Each
// function returns the lowest address of its stack; the guard page below the
// two is in place once either has been asked for.
#pragma once

#include <cstddef>

namespace riroze::platform::posix {

// Room for the fault filter, the report and a stack walk while the guarded
// thread's own stack may be exhausted.
constexpr std::size_t kAlternateStackSize = 512 * 1024;

// Room for the control handler: the event's report with its traceback and
// the ending of the process. The thread needs no more, so it is not given the
// default 8 MiB, whose mapping and guard cost two system calls.
// The thread sanitizer keeps its own per-thread state on a stack that the
// program provides, and needs some 900 KiB of it.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kControlThreadStackSize = 2 * 1024 * 1024;
#else
constexpr std::size_t kControlThreadStackSize = 256 * 1024;
#endif

char* alternate_signal_stack();
char* control_thread_stack();

}  // namespace riroze::platform::posix
