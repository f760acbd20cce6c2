// Linux backend: a terminal is never owned alone in the Windows sense, so
// the run-time layer never keeps a window open here; the wait itself works
// on any terminal all the same.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console_window.h"

namespace riroze::platform {

// A terminal belongs to the shell or to the program that opened it (a
// terminal emulator started with a command, a file manager's "run in
// terminal"); nothing on it tells the program whether the window closes
// when the program ends. So the answer is "not started alone".
bool alone_on_console() { return false; }

// The process's controlling terminal opens through /dev/tty; without one
// (setsid, a service, cron) the open fails and nobody types on it.
bool console_window_shown() {
  const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool standard_handles_on_console() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

// A read cut short by a signal ends the wait like any failed read: where no
// thread takes control signals, this thread must go and take the event.
void wait_for_enter_on_console(const char* prompt, std::size_t len) {
  if (isatty(STDOUT_FILENO) != 1 || isatty(STDIN_FILENO) != 1) return;
  while (len > 0) {
    const ssize_t n = write(STDOUT_FILENO, prompt, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    prompt += n;
    len -= static_cast<std::size_t>(n);
  }
  char line[256];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, line, sizeof line);
    if (got <= 0) return;
    if (std::memchr(line, '\n', static_cast<std::size_t>(got)) != nullptr) return;
  }
}

}  // namespace riroze::platform
