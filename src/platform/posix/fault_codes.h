// Linux backend: the Windows exception code of a fault signal, and the hooks
// shared by the fault handler, the stack walker and the signal consultation.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "platform/x86/float_fault_code.h"

namespace riroze::platform::posix {

// What the fault handler found out about a fault beyond the signal itself.
struct FaultDetail {
  // A SIGSEGV that hit the stack's guard area.
  bool in_stack_guard;
  // A SIGSEGV from the kernel (a general-protection fault) raised by a
  // privileged instruction rather than by an address.
  bool privileged_instruction;
  // For a SIGFPE: the floating-point exception flags, x87 and SSE together,
  // that are both raised and unmasked (the bits of unmasked_float_flags).
  uint32_t unmasked_float_flags;
};

// The Windows exception code for fault signal `signo` with `si_code`. 0 for
// a signal that is not a processor exception (sent by a process, say).
uint32_t exception_code_of_signal(int signo, int si_code, const FaultDetail& detail);

// True when the instruction in `bytes` (as many bytes as could be read at the
// faulting address, up to 15) is one that only the kernel may run: the
// processor raises a general-protection fault for it in user mode.
bool is_privileged_instruction(const uint8_t* bytes, std::size_t size);

// The flags raised and unmasked at a floating-point fault: the rule is the
// processor's, shared with the Windows backend.
using x86::unmasked_float_flags;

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

// The lowest address of the calling thread's stack, for a thread other than
// the main thread, from the thread's attributes. The look-up may use the heap:
// it is made before any fault, when the guarded region is entered.
uintptr_t stack_low_of_other_thread();

// Copies the loader's list of images, for the fault handler, which must not
// walk the loader's own list (its lock may be held by the faulting thread).
void list_loaded_images();

// Unblocks on the calling thread every fault signal (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP) that `mask`, the thread's mask as it was, blocks.
void unblock_fault_signals(const sigset_t& mask);

// True while the fault handler reports an exception on the calling thread.
bool fault_handler_running();

// Set by walk_stack while it walks on this thread: a fault raised inside the
// walk returns there instead of being reported (the fault handler calls it
// first; it does not return when a walk is under way).
void leave_walk_on_fault();

}  // namespace riroze::platform::posix
