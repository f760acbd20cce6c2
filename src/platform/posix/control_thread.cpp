// Linux backend: console control events. SIGINT (control-C, event 0), SIGQUIT
// (control-BREAK, 1) and SIGHUP (window-CLOSE, 2) are blocked in the thread
// that registers, before any other thread exists, so that every thread
// inherits the block; a dedicated thread takes them with sigwait and calls the
// handler, as Windows runs its console handler on a thread of its own.
#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "platform/control.h"
#include "platform/posix/fault_codes.h"

namespace riroze::platform {

namespace {

std::atomic<int (*)(uint32_t)> g_handler{nullptr};

void control_signals(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGQUIT);
  sigaddset(set, SIGHUP);
}

uint32_t event_of_signal(int signo) {
  switch (signo) {
    case SIGINT: return CONTROL_C_EVENT;
    case SIGQUIT: return CONTROL_BREAK_EVENT;
    default: return CONTROL_CLOSE_EVENT;
  }
}

// What the system does with an event that no handler took: the signal's own
// action. A handler that the program installed is called here, on the control
// thread (the signal is blocked everywhere, so it could not reach it); the
// default action is carried out by raising the signal unblocked.
void default_handling(int signo) {
  struct sigaction current;
  if (sigaction(signo, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0) {
    if (current.sa_sigaction != nullptr) {
      siginfo_t info = {};
      info.si_signo = signo;
      current.sa_sigaction(signo, &info, nullptr);
    }
    return;
  }
  if (current.sa_handler == SIG_IGN) return;
  if (current.sa_handler != SIG_DFL) {
    current.sa_handler(signo);
    return;
  }
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signo);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  pthread_kill(pthread_self(), signo);
}

void* control_thread(void*) {
  sigset_t set;
  control_signals(&set);
  for (;;) {
    int signo = 0;
    if (sigwait(&set, &signo) != 0) continue;
    int (*handler)(uint32_t) = g_handler.load();
    // The handler either ends the process or declines the event.
    if (handler == nullptr || handler(event_of_signal(signo)) == 0) default_handling(signo);
  }
  return nullptr;
}

}  // namespace

bool register_control_handler(int (*handler)(uint32_t event)) {
  int (*none)(uint32_t) = nullptr;
  if (!g_handler.compare_exchange_strong(none, handler)) return true;
  sigset_t set;
  control_signals(&set);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  // The thread runs until the process ends and is never joined, so it needs
  // no attributes (detaching it would change nothing but the start-up cost).
  pthread_t thread;
  return pthread_create(&thread, nullptr, &control_thread, nullptr) == 0;
}

}  // namespace riroze::platform
