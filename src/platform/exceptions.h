// Processor exceptions: one portable description of a fault, and the guarded
// region whose filter decides what happens to it.
#pragma once

#include <cstdint>

namespace riroze {
struct ExceptionInfo;  // defined below
}

namespace riroze::platform {

// Filter answers.
inline constexpr int FILTER_RESUME = -1;   // resume at the faulting instruction
inline constexpr int FILTER_DECLINE = 0;   // the platform's default handling
inline constexpr int FILTER_HANDLE = 1;    // leave the guarded region

// Runs `body` inside the guarded region. When `filter` answers FILTER_HANDLE
// the region is left at once and run_guarded returns true; false when the body
// returned normally.
bool run_guarded(void (*body)(), int (*filter)(ExceptionInfo* info));

}  // namespace riroze::platform
