// Ending the process on Linux, the exit-time list, and the debugger query.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/streams.h"
#include "platform/threads.h"

namespace riroze::platform {

namespace {

// The thread that is ending the process (0 while none is) and its status.
std::atomic<uint32_t> g_exit_thread{0};
std::atomic<int> g_exit_status{0};

}  // namespace

// Only the first caller runs the normal exit. Another thread that gets here
// meanwhile (the control-event thread and the main thread can both end the
// process) waits for that exit to end the process; the exiting thread itself
// coming back (exit-time code ending the process again) ends it at once with
// the first status, since the normal exit is already under way.
void exit_process(int status) {
  const uint32_t self = native_threads().current_thread_id();
  uint32_t none = 0;
  if (g_exit_thread.compare_exchange_strong(none, self)) {
    g_exit_status.store(status);
    stdout_stream_flush();
    std::exit(status);
  }
  if (none == self) _exit(g_exit_status.load());
  for (;;) pause();
}

// No exit-time list, no flushing and no text: an abnormal end with status 3.
void abort_process() { _exit(3); }

void at_exit(void (*fn)()) { std::atexit(fn); }

// A tracer's process id follows "TracerPid:" in /proc/self/status; 0 when none.
bool debugger_present() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[8192];
  std::size_t len = 0;
  for (ssize_t n; len < sizeof text - 1 && (n = ::read(fd, text + len, sizeof text - 1 - len)) > 0;) {
    len += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text[len] = '\0';
  const char* field = std::strstr(text, "TracerPid:");
  if (field == nullptr) return false;
  const char* p = field + std::strlen("TracerPid:");
  while (*p == ' ' || *p == '\t') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (*p != '0') return true;
  }
  return false;
}

void breakpoint_trap() { __asm__ volatile("int3"); }

// Linux shows no error boxes: nothing to switch off.
// Linux executables have no windowed subsystem.
bool windowed_image() { return false; }

}  // namespace riroze::platform
