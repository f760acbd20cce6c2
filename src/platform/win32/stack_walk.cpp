// Windows backend: the stack walk with the image-help library's walker, from
// a copy of an exception's CONTEXT or from the current context, captured with
// RtlCaptureContext looked up by name in NTDLL.DLL on first use.
#include <windows.h>
#include <dbghelp.h>

#include <cstring>

#include "platform/stack.h"
#include "platform/win32/walk_recovery.h"

namespace riroze::platform {

namespace {

using CaptureContext = VOID(WINAPI*)(PCONTEXT);

CaptureContext g_capture = nullptr;

thread_local void** t_walk_exit = nullptr;

FrameAddress address_of(const ADDRESS64& a) {
  return FrameAddress{a.Offset, a.Segment, static_cast<uint32_t>(a.Mode)};
}

int walk(CONTEXT* context, FrameVisitor visit, void* arg) {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  STACKFRAME64 frame;
  std::memset(&frame, 0, sizeof frame);
  frame.AddrPC.Offset = context->Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context->Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context->Rsp;
  frame.AddrStack.Mode = AddrModeFlat;
  for (;;) {
    if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, context, nullptr,
                     SymFunctionTableAccess64, SymGetModuleBase64, nullptr)) {
      return WALK_WALKER_FAILED;
    }
    StackFrame described;
    described.pc = address_of(frame.AddrPC);
    described.return_address = address_of(frame.AddrReturn);
    described.frame = address_of(frame.AddrFrame);
    described.stack = address_of(frame.AddrStack);
    for (int i = 0; i < 4; ++i) described.params[i] = frame.Params[i];
    const int answer = visit(described, arg);
    if (answer != VISIT_CONTINUE) return answer;
    if (frame.AddrReturn.Offset == 0) return WALK_COMPLETE;
  }
}

}  // namespace

namespace win32 {
void leave_walk_on_exception() {
  void** exit = t_walk_exit;
  if (exit == nullptr) return;
  t_walk_exit = nullptr;
  __builtin_longjmp(exit, 1);
}
}  // namespace win32

int walk_stack(const void* native_context, FrameVisitor visit, void* arg) {
  HANDLE process = GetCurrentProcess();
  if (!SymInitialize(process, nullptr, TRUE)) return WALK_NO_SYMBOL_HANDLER;
  // The walker needs 16-byte alignment for the context it updates.
  alignas(16) CONTEXT context;
  int status = WALK_COMPLETE;
  if (native_context != nullptr) {
    std::memcpy(&context, native_context, sizeof context);
  } else {
    if (g_capture == nullptr) {
      HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
      if (ntdll == nullptr) status = WALK_NO_CAPTURE_MODULE;
      if (ntdll != nullptr) {
        g_capture = reinterpret_cast<CaptureContext>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlCaptureContext")));
        if (g_capture == nullptr) status = WALK_NO_CAPTURE_FUNCTION;
      }
    }
    if (g_capture != nullptr) {
      std::memset(&context, 0, sizeof context);
      g_capture(&context);
    }
  }
  if (status == WALK_COMPLETE) {
    void* exit[5];
    if (__builtin_setjmp(exit) == 0) {
      t_walk_exit = exit;
      status = walk(&context, visit, arg);
    } else {
      status = WALK_EXCEPTION;
    }
    t_walk_exit = nullptr;
  }
  SymCleanup(process);
  return status;
}

}  // namespace riroze::platform
