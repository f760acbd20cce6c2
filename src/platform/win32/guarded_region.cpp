// Windows backend: the guarded region. Its body is called from a frame whose
// exception handler is the region's filter, so the filter sees, in the
// system's frame order, exactly the exceptions that no inner handler took;
// Windows calls frame handlers with a debugger attached too (the top-level
// filter it does not call then). Answer 1 leaves the region with a
// register-only long jump (no unwinding through the exception dispatcher),
// -1 resumes, 0 searches on: the outer frames, then the top-level filter that
// was in place before (the C library's, which delivers signals to the
// program's handlers), then the system, which ends the process.
//
// A stack overflow is reported by the thread reserved for it at start-up,
// while the faulting thread waits.
#include <windows.h>

#include <cstring>

#include "platform/exceptions.h"
#include "platform/win32/append_open.h"
#include "platform/win32/fault_reporter.h"
#include "platform/win32/image_help.h"
#include "platform/win32/module_names.h"
#include "platform/win32/stack_guarantee.h"
#include "platform/win32/walk_recovery.h"
#include "platform/x86/float_fault_code.h"

extern "C" EXCEPTION_DISPOSITION riroze_win32_region_handler(EXCEPTION_RECORD* record, void* frame,
                                                             CONTEXT* context, void* dispatch);
extern "C" void riroze_win32_call_in_region(void (*body)());

// The frame of the guarded region: calls body() with the region's handler as
// the frame's exception handler (called to filter, not to unwind).
asm(R"(
  .text
  .p2align 4
  .globl riroze_win32_call_in_region
  .def riroze_win32_call_in_region; .scl 2; .type 32; .endef
  .seh_proc riroze_win32_call_in_region
riroze_win32_call_in_region:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  .seh_handler riroze_win32_region_handler, @except
  call *%rcx
  nop
  addq $40, %rsp
  ret
  .seh_endproc
)");

namespace riroze::platform {

namespace {

struct Region {
  volatile LONG active;
  volatile LONG filtering;
  int (*filter)(ExceptionInfo*);
  void* exit[5];  // __builtin_setjmp buffer
  LPTOP_LEVEL_EXCEPTION_FILTER previous;
};
Region g_region;

// Room kept on the guarded thread's stack for the dispatch of a stack overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;

void describe(const EXCEPTION_RECORD* native, const CONTEXT* c, ExceptionRecord* record,
              ProcessorContext* context) {
  std::memset(record, 0, sizeof *record);
  // Wine reports an unmasked denormal operand as a floating underflow.
  record->code = x86::float_fault_code(native->ExceptionCode, c->MxCsr, c->FltSave.StatusWord,
                                       c->FltSave.ControlWord);
  record->flags = native->ExceptionFlags;
  record->address = reinterpret_cast<uint64_t>(native->ExceptionAddress);
  record->parameter_count = native->NumberParameters < kExceptionParametersMax
                                ? native->NumberParameters
                                : kExceptionParametersMax;
  for (uint32_t i = 0; i < record->parameter_count; ++i) {
    record->parameters[i] = native->ExceptionInformation[i];
  }

  std::memset(context, 0, sizeof *context);
  context->flags = c->ContextFlags;
  context->eflags = c->EFlags;
  context->cs = c->SegCs;
  context->ss = c->SegSs;
  context->ds = c->SegDs;
  context->es = c->SegEs;
  context->fs = c->SegFs;
  context->gs = c->SegGs;
  context->rip = c->Rip;
  context->rsp = c->Rsp;
  context->rbp = c->Rbp;
  context->rax = c->Rax;
  context->rbx = c->Rbx;
  context->rcx = c->Rcx;
  context->rdx = c->Rdx;
  context->rsi = c->Rsi;
  context->rdi = c->Rdi;
  context->r8 = c->R8;
  context->r9 = c->R9;
  context->r10 = c->R10;
  context->r11 = c->R11;
  context->r12 = c->R12;
  context->r13 = c->R13;
  context->r14 = c->R14;
  context->r15 = c->R15;
  for (int i = 0; i < 16; ++i) {
    context->xmm[i].low = c->FltSave.XmmRegisters[i].Low;
    context->xmm[i].high = static_cast<uint64_t>(c->FltSave.XmmRegisters[i].High);
  }
  context->native = c;
}

struct Filtering {
  const EXCEPTION_RECORD* record;
  const CONTEXT* context;
  int answer;
};

void filter_exception(void* argument) {
  auto* work = static_cast<Filtering*>(argument);
  ExceptionRecord record;
  ProcessorContext context;
  describe(work->record, work->context, &record, &context);
  ExceptionInfo info = {&record, &context};
  work->answer = g_region.filter(&info);
}

// The top-level filter only ends a stack walk that faulted on a thread
// without the region (the control handler's, the reporter's); everything
// else goes to the filter that was there before.
LONG WINAPI top_level_filter(EXCEPTION_POINTERS* pointers) {
  win32::leave_walk_on_exception();
  if (g_region.previous != nullptr) return g_region.previous(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Kept out of line so that __builtin_setjmp's frame is this one alone.
__attribute__((noinline)) bool enter_region(void (*body)()) {
  if (__builtin_setjmp(g_region.exit) != 0) return true;
  g_region.active = 1;
  riroze_win32_call_in_region(body);
  g_region.active = 0;
  return false;
}

}  // namespace

bool run_guarded(void (*body)(), int (*filter)(ExceptionInfo* info)) {
  win32::keep_stack_guarantee(kStackGuarantee);
  win32::restrict_library_search();
  win32::remember_loaded_modules();
  (void)win32::reserve_fault_reporter();
  win32::find_native_open();
  win32::prepare_thread_for_reports();
  g_region.filter = filter;
  g_region.previous = SetUnhandledExceptionFilter(&top_level_filter);
  const bool left = enter_region(body);
  SetUnhandledExceptionFilter(g_region.previous);
  return left;
}

}  // namespace riroze::platform

using riroze::platform::kFilterHandle;
using riroze::platform::kFilterResume;

// Used: only the region's assembly names it, which the build optimised
// across files does not see.
extern "C" __attribute__((used)) EXCEPTION_DISPOSITION riroze_win32_region_handler(EXCEPTION_RECORD* record, void*,
                                                                                   CONTEXT* context, void*) {
  using riroze::platform::g_region;
  namespace win32 = riroze::platform::win32;
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
    return ExceptionContinueSearch;
  }
  win32::leave_walk_on_exception();
  if (g_region.active == 0 || g_region.filtering != 0) return ExceptionContinueSearch;

  g_region.filtering = 1;
  riroze::platform::Filtering work = {record, context, riroze::platform::kFilterDecline};
  if (record->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    (void)win32::run_on_fault_reporter(&riroze::platform::filter_exception, &work);
  } else {
    riroze::platform::filter_exception(&work);
  }
  g_region.filtering = 0;

  if (work.answer == kFilterHandle) {
    g_region.active = 0;
    __builtin_longjmp(g_region.exit, 1);
  }
  if (work.answer == kFilterResume) return ExceptionContinueExecution;
  return ExceptionContinueSearch;
}
