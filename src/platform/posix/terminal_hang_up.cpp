// A terminal that hangs up is the Linux form of a console window that closes.
// The kernel sends SIGHUP of the hang-up to the session's leader only; when a
// shell leads (`sh -c 'yes | kova-check'`, a login shell), kova-check hears of
// it when that leader ends, and its own writes fail with EIO (its reads end)
// before then. The backend raises the window-close event itself at that first
// sign, so the ending is the same whoever leads the terminal.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/control.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {
// The window closes once: a later failure on the same terminal (a text write
// tried again) must not send a second SIGHUP.
std::atomic<bool> g_close_raised{false};
}  // namespace

// A hung-up terminal reports POLLHUP whatever was asked; a terminal that is
// only at its end of input (control-D typed) does not. The event is raised
// only when none has arrived: the kernel's own SIGHUP (kova-check leads the
// terminal), or any other control event, recorded, on its way or being
// handled, is the ending already. SIGHUP goes through the process's own
// disposition: left ignored by its parent (nohup), it stays ignored, and the
// failure is reported as it is. errno is kept.
void raise_close_event_if_hung_up(int fd) {
  const int saved = errno;
  struct stat st;
  struct pollfd p = {fd, 0, 0};
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0 &&
      control_event_state() == CONTROL_EVENT_NONE && !g_close_raised.exchange(true, std::memory_order_relaxed)) {
    kill(getpid(), SIGHUP);
  }
  errno = saved;
}

}  // namespace riroze::platform::posix
