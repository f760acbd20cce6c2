// Linux backend: the Windows exception code of a fault signal, and the hooks
// shared by the fault handler, the stack walker and the signal consultation.
#pragma once

#include <cstdint>

namespace riroze::platform::posix {

// The Windows exception code for fault signal `signo` with `si_code`;
// `in_stack_guard` tells that a SIGSEGV hit the stack's guard area. 0 for a
// signal that is not a processor exception (sent by a process, say).
uint32_t exception_code_of_signal(int signo, int si_code, bool in_stack_guard);

// True for the run-time layer's own fault handler, which the signal
// consultation reads as the default action.
bool is_runtime_fault_handler(const void* handler);

// Set by walk_stack while it walks on this thread: a fault raised inside the
// walk returns there instead of being reported (the fault handler calls it
// first; it does not return when a walk is under way).
void leave_walk_on_fault();

}  // namespace riroze::platform::posix
