// The system call that every wait of the backend makes (a read, a write, a
// poll, a sleep). Where no control thread exists, the thread that a control
// signal interrupts takes the event at its next wait; a signal that arrives
// just before a wait begins must end that wait at once. Checking a flag and
// then calling leaves a window between the two, so the check and the call
// are one piece of code here whose addresses the signal handler knows: a
// signal that lands anywhere from the check up to the system call
// instruction sends the thread to the cancel path instead, which gives
// EINTR as an interrupted wait does (see control_thread.cpp).
#include "platform/posix/direct_syscall.h"

#include <csignal>

namespace riroze::platform::posix {

// The control signal recorded for the interrupted thread, 0 when none is.
// Written by the recording handler, read by the guarded call's first
// instruction.
__attribute__((visibility("hidden"))) volatile sig_atomic_t g_recorded_control_signal = 0;

}  // namespace riroze::platform::posix

#if defined(__x86_64__)
// riroze_guarded_syscall(number, a, b, c): the call with its three arguments,
// returning the kernel's result (a negative errno on failure). Leaf code
// that touches no stack, so its unwinding rule is the caller's return
// address at the top of the stack.
__asm__(R"(
        .pushsection .text
        .p2align 4
        .globl  riroze_guarded_syscall
        .hidden riroze_guarded_syscall
        .type   riroze_guarded_syscall, @function
riroze_guarded_syscall:
        .cfi_startproc
        movq    %rdi, %rax
        movq    %rsi, %rdi
        movq    %rdx, %rsi
        movq    %rcx, %rdx
        .globl  riroze_guarded_syscall_check
        .hidden riroze_guarded_syscall_check
riroze_guarded_syscall_check:
        cmpl    $0, _ZN6riroze8platform5posix25g_recorded_control_signalE(%rip)
        jne     riroze_guarded_syscall_cancel
        .globl  riroze_guarded_syscall_enter
        .hidden riroze_guarded_syscall_enter
riroze_guarded_syscall_enter:
        syscall
        ret
        .globl  riroze_guarded_syscall_cancel
        .hidden riroze_guarded_syscall_cancel
riroze_guarded_syscall_cancel:
        movq    $-4, %rax
        ret
        .cfi_endproc
        .size   riroze_guarded_syscall, .-riroze_guarded_syscall
        .popsection
)");
#endif
