// The Linux control thread at the seam: what registering the handler decides
// from the signal state that the process inherited, and the state that a
// control signal is in while the handler holds it.
//
// The handler is registered once per process, so the whole scene is one test.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/control.h"

namespace {

namespace p = riroze::platform;

std::atomic<int> g_calls{0};
std::atomic<uint32_t> g_event{99};
std::atomic<bool> g_handler_saw_fault_blocked{true};
std::atomic<bool> g_entered{false};
std::atomic<bool> g_release{false};

// Notes the event and the mask of the thread that it runs on, then holds the
// event until the test releases it. Returns 1: the event is handled (a real
// handler would end the process here).
int held_handler(uint32_t event) {
  g_calls.fetch_add(1);
  g_event.store(event);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  g_handler_saw_fault_blocked.store(sigismember(&mask, SIGSEGV) == 1 ||
                                    sigismember(&mask, SIGFPE) == 1);
  g_entered.store(true);
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// Waits for `done`; the generous bound only keeps a fault from hanging the run.
template <typename Done>
bool wait_for(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void set_action(int signo, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

bool blocked_here(int signo) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signo) == 1;
}

bool ignored(int signo) {
  struct sigaction action;
  sigaction(signo, nullptr, &action);
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

TEST(PlatformControlThread, StartDecisionsAndASignalHeldByTheHandler) {
  // As a parent may leave them: SIGQUIT ignored (SIGINT and SIGHUP taken,
  // whatever the test runner left), two fault signals blocked.
  set_action(SIGINT, SIG_DFL);
  set_action(SIGHUP, SIG_DFL);
  set_action(SIGQUIT, SIG_IGN);
  sigset_t faults;
  sigemptyset(&faults);
  sigaddset(&faults, SIGSEGV);
  sigaddset(&faults, SIGFPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &faults, nullptr), 0);

  ASSERT_TRUE(p::register_control_handler(&held_handler));

  // The taken signals are blocked for the control thread; the ignored one is
  // left as it was, unblocked and ignored; the fault signals are unblocked.
  EXPECT_TRUE(blocked_here(SIGINT));
  EXPECT_TRUE(blocked_here(SIGHUP));
  EXPECT_FALSE(blocked_here(SIGQUIT));
  EXPECT_TRUE(ignored(SIGQUIT));
  EXPECT_FALSE(blocked_here(SIGSEGV));
  EXPECT_FALSE(blocked_here(SIGFPE));
  EXPECT_EQ(p::control_event_state(), p::CONTROL_EVENT_NONE);

  // The ignored signal, blocked here as a parent may leave it and then sent
  // to this thread, stays pending: it is no event.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGQUIT);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &quit, nullptr), 0);
  ASSERT_EQ(pthread_kill(pthread_self(), SIGQUIT), 0);
  sigset_t pending_quit;
  ASSERT_EQ(sigpending(&pending_quit), 0);
  EXPECT_EQ(sigismember(&pending_quit, SIGQUIT), 1);
  EXPECT_EQ(p::control_event_state(), p::CONTROL_EVENT_NONE) << "an ignored signal counted as an event";
  set_action(SIGQUIT, SIG_IGN);  // discards the pending one
  ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &quit, nullptr), 0);

  // A signal that the control thread has taken off the queue and whose
  // handler has not finished is an event on its way.
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  ASSERT_TRUE(wait_for([] { return g_entered.load(); })) << "the handler was never called";
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGINT), 0) << "the signal is still queued";
  EXPECT_EQ(p::control_event_state(), p::CONTROL_EVENT_ON_ITS_WAY);

  g_release.store(true);
  EXPECT_TRUE(wait_for([] { return p::control_event_state() == p::CONTROL_EVENT_NONE; }));
  EXPECT_EQ(g_calls.load(), 1);
  EXPECT_EQ(g_event.load(), p::kControlCEvent);
  EXPECT_FALSE(g_handler_saw_fault_blocked.load()) << "the control thread blocks a fault signal";

  set_action(SIGQUIT, SIG_DFL);
}

}  // namespace
