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

// True for the run-time layer's own handler of the control signals (used only
// where no control thread could be made); read as the default action too.
bool is_runtime_control_handler(const void* handler);

// The lowest address that the calling thread's stack may reach, for a fault
// handler that asks whether a fault hit the stack's guard area. `probe` is
// an address inside the thread's stack (a frame of the guarded region). Uses
// only calls that a signal handler may make for the main thread; 0 when the
// bounds cannot be found.
uintptr_t stack_low_of_faulting_thread(uintptr_t probe);

// Set by walk_stack while it walks on this thread: a fault raised inside the
// walk returns there instead of being reported (the fault handler calls it
// first; it does not return when a walk is under way).
void leave_walk_on_fault();

}  // namespace riroze::platform::posix
