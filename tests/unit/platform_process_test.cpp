// Ending the process on Linux, in child processes: the exit-once guard, the
// flush of the standard output stream, abort, and the debugger query.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "platform_scratch.h"

namespace {

namespace p = riroze::platform;

struct Ending {
  int status;       // exit status, or -signal
  std::string out;  // what the child wrote on descriptor 1
};

// Runs `body` in a child whose descriptor 1 is a pipe; a child that hangs is
// killed by its alarm after 10 seconds.
Ending run_child(void (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) return {-999, ""};
  const pid_t child = fork();
  if (child == 0) {
    alarm(10);
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    body();
    _exit(200);
  }
  close(fds[1]);
  Ending ending;
  ending.out = platform_test::drain(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return ending;
}

std::atomic<int> g_exit_under_way{0};

void slow_exit_time_work() {
  g_exit_under_way = 1;
  p::native_threads().sleep_ms(300);
  (void)!write(1, "exit-time list ran\n", 19);
}

// The main thread ends the process with 11; while its exit-time list runs,
// another thread ends it with 22.
void two_threads_exit() {
  p::at_exit(&slow_exit_time_work);
  std::thread second([] {
    while (g_exit_under_way.load() == 0) p::native_threads().sleep_ms(1);
    p::exit_process(22);
  });
  second.detach();
  p::exit_process(11);
}

void exit_again() { p::exit_process(9); }

void nested_exit() {
  p::at_exit(&exit_again);
  p::exit_process(4);
}

void exit_with_buffered_output() {
  p::stdout_stream_write("a\nb", 3);
  p::exit_process(6);
}

void return_with_buffered_output() {
  p::stdout_stream_write("c\n", 2);
  std::exit(0);  // a normal exit that does not pass exit_process, as main's return
}

void say_ran() { (void)!write(1, "exit-time list ran\n", 19); }

void abort_with_buffered_output() {
  p::at_exit(&say_ran);
  p::stdout_stream_write("lost\n", 5);
  p::abort_process();
}

TEST(PlatformProcessEnd, EndingsAndTheirStatuses) {
  struct Case {
    const char* name;
    void (*body)();
    Ending expected;
  };
  const Case cases[] = {
      {"second thread during the exit waits; the first status stands", two_threads_exit,
       {11, "exit-time list ran\n"}},
      {"exit-time code ending the process again ends it at once with the first status", nested_exit, {4, ""}},
      {"the standard output stream is flushed", exit_with_buffered_output, {6, "a\r\nb"}},
      {"the standard output stream is flushed by a plain normal exit", return_with_buffered_output, {0, "c\r\n"}},
      {"abort: status 3, no exit-time list, no flush", abort_with_buffered_output, {3, ""}},
  };
  for (const Case& c : cases) {
    const Ending ending = run_child(c.body);
    EXPECT_EQ(ending.status, c.expected.status) << c.name;
    EXPECT_EQ(ending.out, c.expected.out) << c.name;
  }
}

// A debugger is a tracer that consumes the breakpoint trap; a tracer that
// hands the SIGTRAP back (as strace does) is not one, and the trap that it
// hands back must not end the child.
TEST(PlatformProcessEnd, DebuggerIsATracerThatConsumesTheTrap) {
  enum Tracer { NONE, CONSUMES_TRAPS, HANDS_TRAPS_BACK };
  const struct {
    const char* name;
    Tracer tracer;
    int expected;  // the child's status: 1 debugger, 0 none
  } cases[] = {
      {"no tracer", NONE, 0},
      {"a debugger", CONSUMES_TRAPS, 1},
      {"a tracer that is no debugger", HANDS_TRAPS_BACK, 0},
  };
  for (const auto& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      if (c.tracer != NONE) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(100);
        raise(SIGSTOP);  // the tracer is in place once it has seen this stop
      }
      const bool first = p::debugger_present();
      p::breakpoint_trap();
      _exit(first == p::debugger_present() ? (first ? 1 : 0) : 101);
    }
    int status = 0;
    for (;;) {
      ASSERT_EQ(waitpid(child, &status, 0), child) << c.name;
      if (!WIFSTOPPED(status)) break;
      // A stop at a signal: resume the child, handing the signal back or not.
      const int signo = WSTOPSIG(status);
      const int deliver = signo == SIGTRAP && c.tracer == HANDS_TRAPS_BACK ? SIGTRAP : 0;
      ASSERT_EQ(ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))), 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << c.name << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.name;
  }
}

}  // namespace
