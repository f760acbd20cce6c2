// Ending the process on Windows, the exit-time list, the debugger query, the
// error mode and the image's subsystem.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/process.h"
#include "platform/streams.h"
#include "platform/win32/fault_reporter.h"

namespace riroze::platform {

namespace {

// The thread that is ending the process (0 while none is) and its status.
std::atomic<DWORD> g_exit_thread{0};
std::atomic<int> g_exit_status{0};

}  // namespace

// Only the first caller runs the normal exit. Another thread that gets here
// meanwhile (the control handler's thread and the main thread can both end
// the process) waits for that exit to end the process; the exiting thread
// itself coming back (exit-time code ending the process again) ends it at
// once with the first status, since the normal exit is already under way.
//
// The stack-overflow reporter ends the process at once instead: the faulting
// thread waits frozen and may hold the locks of the heap and of the C
// library's streams, which the normal exit takes. The run-time exit sequence
// has closed the units by then.
void exit_process(int status) {
  if (win32::on_fault_reporter_thread()) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  }
  const DWORD self = GetCurrentThreadId();
  DWORD none = 0;
  // Sequentially consistent, as every step of the process ending.
  if (g_exit_thread.compare_exchange_strong(none, self, std::memory_order_seq_cst)) {
    g_exit_status.store(status, std::memory_order_seq_cst);
    stdout_stream_flush();
    std::exit(status);
  }
  if (none == self) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_exit_status.load(std::memory_order_seq_cst)));
  for (;;) Sleep(INFINITE);
}

// No exit-time list, no flushing and no text: an abnormal end with status 3.
void abort_process() {
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);
}

void at_exit(void (*fn)()) { std::atexit(fn); }

bool debugger_present() { return IsDebuggerPresent() != FALSE; }

void breakpoint_trap() { DebugBreak(); }

// SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX.
// The subsystem field of the executable's optional header.
bool windowed_image() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  if (base == nullptr) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

}  // namespace riroze::platform
