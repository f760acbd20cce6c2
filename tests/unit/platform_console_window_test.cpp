// The console window on Linux, in child processes on a pseudo-terminal: never
// alone on it; shown only with a controlling terminal; the wait for Enter writes its prompt to the terminal and ends
// with a typed line or the end of the input, and does nothing when standard
// output is not the terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/console_window.h"

namespace {

namespace p = riroze::platform;

const char kPrompt[] = "Press Enter to close this window.";

// A child with standard input and error on a new pseudo-terminal, and
// standard output on it too or on a pipe; it runs the wait and exits 0, or 2
// when its handles do not look as the case says. An alarm ends a child that
// hangs.
struct WaitingChild {
  int master = -1;
  int out_pipe = -1;  // standard output when it is not the terminal
  pid_t pid = -1;

  explicit WaitingChild(bool output_on_terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const std::string name = ptsname(master);
    int pipe_fds[2] = {-1, -1};
    if (!output_on_terminal && pipe(pipe_fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      alarm(10);
      const int slave = open(name.c_str(), O_RDWR);
      dup2(slave, 0);
      dup2(output_on_terminal ? slave : pipe_fds[1], 1);
      dup2(slave, 2);
      if (p::standard_handles_on_console() != output_on_terminal) _exit(2);
      p::wait_for_enter_on_console(kPrompt, sizeof kPrompt - 1);
      _exit(0);
    }
    if (!output_on_terminal) {
      close(pipe_fds[1]);
      out_pipe = pipe_fds[0];
    }
  }
  ~WaitingChild() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (out_pipe >= 0) close(out_pipe);
  }

  // Reads the terminal until `text` has come, for at most 10 seconds.
  std::string read_until(const std::string& text) {
    std::string seen;
    while (seen.find(text) == std::string::npos) {
      pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) break;
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
  }

  // The child's exit status; -1 when it ended otherwise.
  int status() {
    int raw = 0;
    waitpid(pid, &raw, 0);
    pid = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  bool still_waiting() { return waitpid(pid, nullptr, WNOHANG) == 0; }
};

TEST(PlatformConsoleWindow, LinuxIsNeverAloneOnItsTerminal) {
  EXPECT_FALSE(p::alone_on_console());
}

// A new session has no controlling terminal (a service, a cron job) until
// its leader opens a terminal, which becomes it. Exit status: 0 as expected,
// 2 or 3 for the first answer that was wrong.
TEST(PlatformConsoleWindow, ShownOnlyWithAControllingTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string name = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setsid() < 0 || p::console_window_shown()) _exit(2);
    if (open(name.c_str(), O_RDWR) < 0 || !p::console_window_shown()) _exit(3);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int raw = 0;
  waitpid(pid, &raw, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
}

TEST(PlatformConsoleWindow, WaitShowsThePromptAndEndsWithATypedLine) {
  WaitingChild child(true);
  ASSERT_GT(child.pid, 0);
  EXPECT_NE(child.read_until(kPrompt).find(kPrompt), std::string::npos);
  EXPECT_TRUE(child.still_waiting());
  ASSERT_EQ(write(child.master, "\n", 1), 1);
  EXPECT_EQ(child.status(), 0);
}

TEST(PlatformConsoleWindow, WaitEndsWithTheEndOfTheInput) {
  WaitingChild child(true);
  ASSERT_GT(child.pid, 0);
  child.read_until(kPrompt);
  ASSERT_EQ(write(child.master, "\x04", 1), 1);  // the terminal's end-of-file key
  EXPECT_EQ(child.status(), 0);
}

TEST(PlatformConsoleWindow, NoPromptAndNoWaitWhenStandardOutputIsAPipe) {
  WaitingChild child(false);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(child.status(), 0);
  char byte = 0;
  EXPECT_EQ(read(child.out_pipe, &byte, 1), 0);
}

}  // namespace
