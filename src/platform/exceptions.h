// Processor exceptions: one portable description of a fault, and the guarded
// region whose filter decides what happens to it.
//
// Each backend turns its native fault (a Windows exception, a POSIX signal)
// into an ExceptionInfo in the Windows vocabulary: exception codes such as
// 0xC0000005, an exception record and the x86-64 register context.
#pragma once

#include <cstdint>

namespace riroze {

inline constexpr uint32_t kExceptionParametersMax = 15;

// The exception record: code, flags, faulting address and parameters.
struct ExceptionRecord {
  uint32_t code;
  uint32_t flags;
  uint64_t address;
  uint32_t parameter_count;
  uint64_t parameters[kExceptionParametersMax];
};

struct Xmm128 {
  uint64_t low;
  uint64_t high;
};

// Context flags bits that the register dump looks at.
inline constexpr uint32_t kContextHasControl = 0x1;   // EFlags, CS, SS, RIP, RSP, RBP
inline constexpr uint32_t kContextHasInteger = 0x2;   // RAX..R15
inline constexpr uint32_t kContextHasSegments = 0x4;  // DS, ES, FS, GS

// The processor context at the fault. `native` points at the platform's own
// context (a CONTEXT, a ucontext_t) so that the stack walker can start there.
struct ProcessorContext {
  uint32_t flags;  // 0 when nothing was captured
  uint32_t eflags;
  uint16_t cs, ss, ds, es, fs, gs;
  uint64_t rip, rsp, rbp;
  uint64_t rax, rbx, rcx, rdx, rsi, rdi;
  uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  Xmm128 xmm[16];
  const void* native;
};

// One exception: its record and its context (either may be absent).
struct ExceptionInfo {
  ExceptionRecord* record;
  ProcessorContext* context;
};

}  // namespace riroze

namespace riroze::platform {

// Filter answers.
inline constexpr int kFilterResume = -1;   // resume at the faulting instruction
inline constexpr int kFilterDecline = 0;   // the platform's default handling
inline constexpr int kFilterHandle = 1;    // leave the guarded region

// Runs `body` inside the guarded region on the calling thread. A processor
// exception raised by that thread inside the region is described and passed to
// `filter`. When `filter` answers kFilterHandle the region is left at once and
// run_guarded returns true; false when the body returned normally. Answer
// kFilterDecline hands the exception to the platform's default handling, which
// ends the process; kFilterResume resumes at the faulting instruction.
bool run_guarded(void (*body)(), int (*filter)(ExceptionInfo* info));

}  // namespace riroze::platform
