// Windows backend: the guarded region. The process's top-level exception
// filter sees every exception that no handler took; one raised by the guarded
// thread inside the region is described for the filter. Answer 1 leaves the
// region with a register-only long jump (no unwinding through the exception
// dispatcher), -1 resumes, 0 hands the exception to the filter that was in
// place before (the C library's, which delivers signals to the program's
// handlers) and then to the system, which ends the process.
#include <windows.h>

#include <cstring>

#include "platform/exceptions.h"
#include "platform/win32/walk_recovery.h"

namespace riroze::platform {

namespace {

struct Region {
  volatile LONG active;
  DWORD thread;
  int (*filter)(ExceptionInfo*);
  void* exit[5];  // __builtin_setjmp buffer
  LPTOP_LEVEL_EXCEPTION_FILTER previous;
};
Region g_region;

thread_local bool t_in_filter = false;

// Room kept on the guarded thread's stack for reporting a stack overflow.
constexpr ULONG kStackGuarantee = 64 * 1024;
// Stack of the thread that reports a stack overflow.
constexpr SIZE_T kFilterThreadStack = 1024 * 1024;

LONG pass_on(EXCEPTION_POINTERS* pointers) {
  if (g_region.previous != nullptr) return g_region.previous(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

void describe(const EXCEPTION_POINTERS* pointers, ExceptionRecord* record,
              ProcessorContext* context) {
  std::memset(record, 0, sizeof *record);
  const EXCEPTION_RECORD* native = pointers->ExceptionRecord;
  record->code = native->ExceptionCode;
  record->flags = native->ExceptionFlags;
  record->address = reinterpret_cast<uint64_t>(native->ExceptionAddress);
  record->parameter_count = native->NumberParameters < EXCEPTION_PARAMETERS_MAX
                                ? native->NumberParameters
                                : EXCEPTION_PARAMETERS_MAX;
  for (uint32_t i = 0; i < record->parameter_count; ++i) {
    record->parameters[i] = native->ExceptionInformation[i];
  }

  std::memset(context, 0, sizeof *context);
  const CONTEXT* c = pointers->ContextRecord;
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

int filter_exception(EXCEPTION_POINTERS* pointers) {
  ExceptionRecord record;
  ProcessorContext context;
  describe(pointers, &record, &context);
  ExceptionInfo info = {&record, &context};
  t_in_filter = true;
  const int answer = g_region.filter(&info);
  t_in_filter = false;
  return answer;
}

struct OverflowReport {
  EXCEPTION_POINTERS* pointers;
  int answer;
};

DWORD WINAPI filter_on_fresh_stack(void* argument) {
  auto* report = static_cast<OverflowReport*>(argument);
  report->answer = filter_exception(report->pointers);
  return 0;
}

LONG WINAPI top_level_filter(EXCEPTION_POINTERS* pointers) {
  win32::leave_walk_on_exception();
  if (g_region.active == 0 || t_in_filter || GetCurrentThreadId() != g_region.thread) {
    return pass_on(pointers);
  }
  int answer = FILTER_DECLINE;
  if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    // The exhausted stack has no room for a report and a stack walk: the
    // filter runs on a thread of its own while this one waits.
    OverflowReport report = {pointers, FILTER_DECLINE};
    HANDLE helper = CreateThread(nullptr, kFilterThreadStack, &filter_on_fresh_stack, &report,
                                 0, nullptr);
    if (helper != nullptr) {
      WaitForSingleObject(helper, INFINITE);
      CloseHandle(helper);
      answer = report.answer;
    }
  } else {
    answer = filter_exception(pointers);
  }
  if (answer == FILTER_HANDLE) {
    g_region.active = 0;
    __builtin_longjmp(g_region.exit, 1);
  }
  if (answer == FILTER_RESUME) return EXCEPTION_CONTINUE_EXECUTION;
  return pass_on(pointers);
}

// Kept out of line so that __builtin_setjmp's frame is this one alone.
__attribute__((noinline)) bool enter_region(void (*body)()) {
  if (__builtin_setjmp(g_region.exit) != 0) return true;
  g_region.active = 1;
  body();
  g_region.active = 0;
  return false;
}

}  // namespace

bool run_guarded(void (*body)(), int (*filter)(ExceptionInfo* info)) {
  ULONG guarantee = kStackGuarantee;
  SetThreadStackGuarantee(&guarantee);
  g_region.thread = GetCurrentThreadId();
  g_region.filter = filter;
  g_region.previous = SetUnhandledExceptionFilter(&top_level_filter);
  const bool left = enter_region(body);
  SetUnhandledExceptionFilter(g_region.previous);
  return left;
}

}  // namespace riroze::platform
