// Ending the process on Linux, the exit-time list, the debugger query and
// the breakpoint trap.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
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

namespace {

// The C library flushes its streams at exit without taking their locks. When
// the exit runs on another thread (a control event's) while the program's
// thread is inside a flush of standard output, whose bytes are written but
// whose buffer is not yet emptied, that flush would write them a second
// time. The exit therefore waits a little for the stream's lock and keeps
// it; a thread blocked in a write that never ends does not hold up the exit
// for longer than that.
void quiet_standard_output() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (ftrylockfile(stdout) == 0) return;
    struct timespec pause_for = {0, 1000000};
    nanosleep(&pause_for, nullptr);
  }
}

}  // namespace

// Only the first caller runs the normal exit. Another thread that gets here
// meanwhile (the control-event thread and the main thread can both end the
// process) waits for that exit to end the process; the exiting thread itself
// coming back (exit-time code ending the process again) ends it at once with
// the first status, since the normal exit is already under way.
void exit_process(int status) {
  const uint32_t self = native_threads().current_thread_id();
  uint32_t none = 0;
  // Sequentially consistent, as every step of the process ending.
  if (g_exit_thread.compare_exchange_strong(none, self, std::memory_order_seq_cst)) {
    g_exit_status.store(status, std::memory_order_seq_cst);
    quiet_standard_output();
    stdout_stream_flush();
    std::exit(status);
  }
  if (none == self) _exit(g_exit_status.load(std::memory_order_seq_cst));
  for (;;) pause();
}

// No exit-time list, no flushing and no text: an abnormal end with status 3.
void abort_process() { _exit(3); }

void at_exit(void (*fn)()) { std::atexit(fn); }

namespace {

// The tracer's process id, from "TracerPid:" in /proc/self/status; 0 when none.
long tracer_pid() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[8192];
  std::size_t len = 0;
  for (ssize_t n; len < sizeof text - 1 && (n = ::read(fd, text + len, sizeof text - 1 - len)) > 0;) {
    len += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text[len] = '\0';
  const char* field = std::strstr(text, "TracerPid:");
  if (field == nullptr) return 0;
  const char* p = field + std::strlen("TracerPid:");
  while (*p == ' ' || *p == '\t') ++p;
  long pid = 0;
  for (; *p >= '0' && *p <= '9'; ++p) pid = pid * 10 + (*p - '0');
  return pid;
}

// Set by the trap handler below when a breakpoint trap came back to the
// process, that is when no debugger consumed it.
volatile sig_atomic_t g_trap_came_back = 0;

void note_trap(int) { g_trap_came_back = 1; }

// One trap at a time: the handler for SIGTRAP is the process's, not the thread's.
std::atomic<int> g_trap_busy{0};

// Runs int3 with a handler of its own for SIGTRAP; true when a debugger
// consumed the trap. A tracer that is no debugger (strace, ltrace) hands the
// SIGTRAP back to the process, where it reaches that handler and changes
// nothing else; a debugger stops the process and, resumed, discards it.
bool trap_consumed() {
  int idle = 0;
  // A spin lock around the probe: acquire to take it, release to give it back.
  while (!g_trap_busy.compare_exchange_weak(idle, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    idle = 0;
    sched_yield();
  }
  struct sigaction noting = {};
  noting.sa_handler = &note_trap;
  sigemptyset(&noting.sa_mask);
  struct sigaction previous;
  bool consumed = false;
  if (sigaction(SIGTRAP, &noting, &previous) == 0) {
    sigset_t trap;
    sigemptyset(&trap);
    sigaddset(&trap, SIGTRAP);
    sigset_t old_mask;
    pthread_sigmask(SIG_UNBLOCK, &trap, &old_mask);
    g_trap_came_back = 0;
    __asm__ volatile("int3" ::: "memory");
    consumed = g_trap_came_back == 0;
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGTRAP, &previous, nullptr);
  }
  g_trap_busy.store(0, std::memory_order_release);
  return consumed;
}

// The tracer last asked about, and whether it consumed the probe trap: asked
// once per tracer, since a debugger stops at every trap.
std::atomic<long> g_probed_tracer{0};
std::atomic<bool> g_probed_is_debugger{false};

}  // namespace

// A debugger is a tracer that consumes a breakpoint trap. Every tracer shows
// in TracerPid, strace as much as gdb; only the trap tells them apart.
bool debugger_present() {
  const long tracer = tracer_pid();
  if (tracer == 0) return false;
  // The answer is written before the tracer it belongs to (release), and
  // read after it (acquire).
  if (g_probed_tracer.load(std::memory_order_acquire) != tracer) {
    g_probed_is_debugger.store(trap_consumed(), std::memory_order_relaxed);
    g_probed_tracer.store(tracer, std::memory_order_release);
  }
  return g_probed_is_debugger.load(std::memory_order_relaxed);
}

// A trap that no debugger consumes comes back to the process and is dropped.
void breakpoint_trap() { (void)trap_consumed(); }

// Linux shows no error boxes: nothing to switch off.
// Linux executables have no windowed subsystem.
bool windowed_image() { return false; }

}  // namespace riroze::platform
