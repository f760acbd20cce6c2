// Windows backend: the stack walk.
//
// From an exception's CONTEXT (a processor exception report) the walk uses
// the system's own unwinder, RtlLookupFunctionEntry and RtlVirtualUnwind:
// they read the images' unwind tables in place and take neither the process
// heap's lock nor the loader's, which the faulting thread may hold, and they
// still work when the fault has left the heap damaged.
//
// From the current context (every other report) the walk uses the image-help
// library's walker, loaded on first use from the system folder, starting from
// the context that RtlCaptureContext (looked up by name in NTDLL.DLL on first
// use) captures inside the walk.
#include <windows.h>

#include <cstring>

#include "platform/stack.h"
#include "platform/win32/image_help.h"
#include "platform/win32/walk_recovery.h"

namespace riroze::platform {

namespace {

using CaptureContext = VOID(WINAPI*)(PCONTEXT);

CaptureContext g_capture = nullptr;

thread_local void** t_walk_exit = nullptr;

FrameAddress address_of(const ADDRESS64& a) {
  return FrameAddress{a.Offset, a.Segment, static_cast<uint32_t>(a.Mode)};
}

FrameAddress flat(uint64_t offset) { return FrameAddress{offset, 0, ADDRESS_MODE_FLAT}; }

int walk_with_image_help(const win32::ImageHelp& help, CONTEXT* context, FrameVisitor visit,
                         void* arg) {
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
    if (!help.stack_walk(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, context, nullptr,
                         help.function_table_access, help.module_base, nullptr)) {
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

// Moves `context` from a frame to its caller's. A routine without unwind data
// is a leaf: its return address is on top of the stack. A program counter
// that is a return address may lie just past its routine's last byte, so the
// routine is looked up one byte back.
void unwind_one(CONTEXT* context, bool at_return_address) {
  DWORD64 image_base = 0;
  const DWORD64 lookup = context->Rip - (at_return_address ? 1 : 0);
  PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(lookup, &image_base, nullptr);
  if (entry == nullptr) {
    context->Rip = *reinterpret_cast<const DWORD64*>(context->Rsp);
    context->Rsp += 8;
    return;
  }
  void* handler_data = nullptr;
  DWORD64 establisher = 0;
  RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context->Rip, entry, context, &handler_data,
                   &establisher, nullptr);
}

// Frame by frame with the system's unwinder. The frame address is the frame
// pointer register, the stack address the stack pointer, and the four
// parameters are the caller's home area for them, just above the return
// address. A caller whose stack pointer is not above its callee's ends the
// walk: the stack is damaged.
int walk_with_unwinder(CONTEXT* context, FrameVisitor visit, void* arg) {
  bool at_return_address = false;
  for (;;) {
    StackFrame described;
    described.pc = flat(context->Rip);
    described.frame = flat(context->Rbp);
    described.stack = flat(context->Rsp);
    const DWORD64 callee_stack = context->Rsp;
    unwind_one(context, at_return_address);
    described.return_address = flat(context->Rip);
    const auto* home = reinterpret_cast<const DWORD64*>(context->Rsp);
    for (int i = 0; i < 4; ++i) described.params[i] = context->Rip != 0 ? home[i] : 0;
    const int answer = visit(described, arg);
    if (answer != VISIT_CONTINUE) return answer;
    if (context->Rip == 0) return WALK_COMPLETE;
    if (context->Rsp <= callee_stack) return WALK_WALKER_FAILED;
    at_return_address = true;
  }
}

int capture_current(CONTEXT* context) {
  if (g_capture == nullptr) {
    HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
    if (ntdll == nullptr) return WALK_NO_CAPTURE_MODULE;
    g_capture = reinterpret_cast<CaptureContext>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlCaptureContext")));
    if (g_capture == nullptr) return WALK_NO_CAPTURE_FUNCTION;
  }
  std::memset(context, 0, sizeof *context);
  g_capture(context);
  return WALK_COMPLETE;
}

}  // namespace

namespace win32 {
void touch_walk_thread_state() { t_walk_exit = nullptr; }

void leave_walk_on_exception() {
  void** exit = t_walk_exit;
  if (exit == nullptr) return;
  t_walk_exit = nullptr;
  __builtin_longjmp(exit, 1);
}
}  // namespace win32

int walk_stack(const void* native_context, FrameVisitor visit, void* arg) {
  const win32::ImageHelp* help = nullptr;
  HANDLE process = GetCurrentProcess();
  if (native_context == nullptr) {
    help = win32::image_help();
    if (help == nullptr || !help->sym_initialize(process, nullptr, TRUE)) {
      return WALK_NO_SYMBOL_HANDLER;
    }
  }
  // The walkers need 16-byte alignment for the context they update.
  alignas(16) CONTEXT context;
  int status = WALK_COMPLETE;
  if (native_context != nullptr) {
    std::memcpy(&context, native_context, sizeof context);
  } else {
    status = capture_current(&context);
  }
  if (status == WALK_COMPLETE) {
    void* exit[5];
    if (__builtin_setjmp(exit) == 0) {
      t_walk_exit = exit;
      status = help != nullptr ? walk_with_image_help(*help, &context, visit, arg)
                               : walk_with_unwinder(&context, visit, arg);
    } else {
      status = WALK_EXCEPTION;
    }
    t_walk_exit = nullptr;
  }
  if (help != nullptr) help->sym_cleanup(process);
  return status;
}

}  // namespace riroze::platform
