// Linux backend: console control events. SIGINT (control-C, event 0), SIGQUIT
// (control-BREAK, 1) and SIGHUP (window-CLOSE, 2) are blocked in the thread
// that registers, before any other thread exists, so that every thread
// inherits the block; a dedicated thread takes them from a signal descriptor
// and calls the handler, as Windows runs its console handler on a thread of
// its own.
//
// Where that thread cannot be made (a thread or memory limit), the signals
// stay unblocked in the registering thread and a handler that only records
// the signal takes them: the thread that the signal interrupted calls the
// handler at its next wait (a read cut short, a sleep), see
// take_control_event_here. Every wait is the backend's guarded system call,
// so a signal recorded just before a wait begins ends it at once. A repeat
// of the recorded signal is the same event; another control signal that
// arrives before the first is taken ends the process by its own action.
//
// Each of the three is decided on its own when the handler is registered: one
// that the parent left ignored (nohup, a job that a non-interactive shell
// runs in the background) stays ignored, unblocked, and is never taken, not
// even from the signal descriptor, which would receive it blocked although
// ignored.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>

#include "platform/control.h"
#include "platform/posix/direct_syscall.h"
#include "platform/posix/fault_codes.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/reserved_stacks.h"

namespace riroze::platform {

namespace {

std::atomic<int (*)(uint32_t)> g_handler{nullptr};

// The control thread's signal descriptor.
int g_signal_fd = -1;

// Set by the control thread from the moment it sees a control signal pending,
// before it takes the signal off the queue, until the handler has declined
// it; it stays set while the handler ends the process. So a signal that the
// process received is always either pending or announced here.
std::atomic<int> g_taking{0};

// No control thread: the signals are recorded for the interrupted thread
// (posix::g_recorded_control_signal). The thread that takes the event sets
// g_taking_here from then until the handler has declined it; it stays set
// while the handler ends the process.
std::atomic<bool> g_on_interrupted_thread{false};
std::atomic<bool> g_taking_here{false};

constexpr int kControlSignals[] = {SIGINT, SIGQUIT, SIGHUP};

// The control signals that the process takes: those that were not ignored
// when the handler was registered. Written once, before any thread exists
// that reads it.
sigset_t g_taken;

void decide_taken_signals(sigset_t* set) {
  sigemptyset(set);
  for (int signo : kControlSignals) {
    struct sigaction inherited;
    if (sigaction(signo, nullptr, &inherited) == 0 && (inherited.sa_flags & SA_SIGINFO) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(set, signo);
  }
}

bool takes_any(const sigset_t& set) {
  for (int signo : kControlSignals) {
    if (sigismember(&set, signo) == 1) return true;
  }
  return false;
}

uint32_t event_of_signal(int signo) {
  switch (signo) {
    case SIGINT: return kControlCEvent;
    case SIGQUIT: return kControlBreakEvent;
    default: return kControlCloseEvent;
  }
}

// What the system does with an event that no handler took: the signal's own
// action. A handler that the program installed is called here (the signal is
// blocked where it would have reached it); the default action is carried out
// by raising the signal unblocked.
void default_handling(int signo) {
  struct sigaction current;
  if (sigaction(signo, nullptr, &current) != 0) return;
  const bool with_info = (current.sa_flags & SA_SIGINFO) != 0;
  if (!with_info && current.sa_handler == SIG_IGN) return;
  const void* handler = with_info ? reinterpret_cast<const void*>(current.sa_sigaction)
                                  : reinterpret_cast<const void*>(current.sa_handler);
  if (handler != reinterpret_cast<const void*>(SIG_DFL) && !posix::is_runtime_control_handler(handler)) {
    if (with_info) {
      siginfo_t info = {};
      info.si_signo = signo;
      current.sa_sigaction(signo, &info, nullptr);
    } else {
      current.sa_handler(signo);
    }
    return;
  }
  signal(signo, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signo);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  pthread_kill(pthread_self(), signo);
}

// The handler either ends the process or declines the event.
void call_handler(int signo) {
  int (*handler)(uint32_t) = g_handler.load(std::memory_order_acquire);
  if (handler == nullptr || handler(event_of_signal(signo)) == 0) default_handling(signo);
}

void* control_thread(void*) {
  for (;;) {
    struct pollfd ready = {g_signal_fd, POLLIN, 0};
    if (poll(&ready, 1, -1) <= 0) continue;
    // Sequentially consistent: the announcement is ordered before the read
    // that takes the signal off the queue, for a thread that looks at the
    // pending signals and then at this mark (control_event_state).
    g_taking.store(1, std::memory_order_seq_cst);
    struct signalfd_siginfo info;
    if (read(g_signal_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
      g_taking.store(0, std::memory_order_seq_cst);
      continue;
    }
    call_handler(static_cast<int>(info.ssi_signo));
    g_taking.store(0, std::memory_order_seq_cst);
  }
  return nullptr;
}

// The signal handler where no control thread exists: records the signal and
// returns, so that a wait it cut short ends (no SA_RESTART), and so that one
// about to begin does not. A repeat of the recorded signal (the kernel's
// SIGHUP of a hang-up and the one that a leading shell passes on) is the same
// event. Async-signal-safe.
void record_control_signal(int signo, siginfo_t*, void* context) {
  const int recorded = posix::g_recorded_control_signal;
  if (recorded != 0 && recorded != signo) {
    // The first event was never taken: the thread that it interrupted does
    // not wait. End the process as the signal itself would.
    signal(signo, SIG_DFL);
    raise(signo);
    return;
  }
  posix::g_recorded_control_signal = signo;
  // A wait about to begin does not begin.
  posix::cancel_guarded_call_about_to_begin(context);
}

bool start_control_thread(const sigset_t& set) {
  g_signal_fd = posix::keep_above_standard_descriptors(signalfd(-1, &set, SFD_CLOEXEC));
  if (g_signal_fd < 0) return false;
  // The thread runs until the process ends and is never joined. Its stack is
  // the one reserved for it: no mapping to make, and none to unmap at the
  // end. The creating thread does not wait for it: a signal that arrives
  // before it polls stays pending and is taken then.
  pthread_attr_t attributes;
  pthread_t thread;
  const bool made = pthread_attr_init(&attributes) == 0 &&
                    pthread_attr_setstack(&attributes, posix::control_thread_stack(), posix::kControlThreadStackSize) == 0 &&
                    pthread_create(&thread, &attributes, &control_thread, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  if (made) return true;
  close(g_signal_fd);
  g_signal_fd = -1;
  return false;
}

bool take_on_interrupted_thread(const sigset_t& set) {
  struct sigaction recording = {};
  recording.sa_sigaction = &record_control_signal;
  recording.sa_flags = SA_SIGINFO;
  recording.sa_mask = set;
  for (int signo : kControlSignals) {
    if (sigismember(&set, signo) == 1 && sigaction(signo, &recording, nullptr) != 0) return false;
  }
  g_on_interrupted_thread.store(true, std::memory_order_release);
  return pthread_sigmask(SIG_UNBLOCK, &set, nullptr) == 0;
}

}  // namespace

namespace posix {
bool is_runtime_control_handler(const void* handler) {
  return handler == reinterpret_cast<const void*>(&record_control_signal);
}
}  // namespace posix

bool register_control_handler(int (*handler)(uint32_t event)) {
  int (*none)(uint32_t) = nullptr;
  // Release: publishes the handler to the control thread and the signal paths.
  if (!g_handler.compare_exchange_strong(none, handler, std::memory_order_acq_rel)) return true;
  decide_taken_signals(&g_taken);
  // The one look at the mask that the process inherited: it also shows a
  // fault signal that the parent left blocked, which is unblocked here,
  // before any other thread exists, so that every thread inherits the change.
  sigset_t inherited;
  if (pthread_sigmask(SIG_BLOCK, &g_taken, &inherited) != 0) return false;
  posix::unblock_fault_signals(inherited);
  if (!takes_any(g_taken)) return true;  // all three ignored: nothing to take
  return start_control_thread(g_taken) || take_on_interrupted_thread(g_taken);
}

ControlEventState control_event_state() {
  if (g_on_interrupted_thread.load(std::memory_order_acquire)) {
    if (posix::g_recorded_control_signal != 0) return CONTROL_EVENT_FOR_THIS_THREAD;
    return g_taking_here.load(std::memory_order_seq_cst) ? CONTROL_EVENT_ON_ITS_WAY : CONTROL_EVENT_NONE;
  }
  // Pending first: the control thread announces a signal before it takes it
  // off the queue, so one that is no longer pending is announced by now.
  // An ignored one that the parent left blocked may be pending too: it is no
  // event.
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (int signo : kControlSignals) {
      if (sigismember(&pending, signo) == 1 && sigismember(&g_taken, signo) == 1) {
        return CONTROL_EVENT_ON_ITS_WAY;
      }
    }
  }
  return g_taking.load(std::memory_order_seq_cst) != 0 ? CONTROL_EVENT_ON_ITS_WAY : CONTROL_EVENT_NONE;
}

void take_control_event_here() {
  if (!g_on_interrupted_thread.load(std::memory_order_acquire) || posix::g_recorded_control_signal == 0) return;
  // From here the event is being handled: no further one may interrupt it
  // (the handler's own writes are waits too), and it is announced until the
  // handler declines it.
  pthread_sigmask(SIG_BLOCK, &g_taken, nullptr);
  g_taking_here.store(true, std::memory_order_seq_cst);
  const int signo = posix::g_recorded_control_signal;
  posix::g_recorded_control_signal = 0;
  call_handler(signo);
  g_taking_here.store(false, std::memory_order_seq_cst);
  pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
}

}  // namespace riroze::platform
