// Waiting for a descriptor that another program left in non-blocking mode.
// Its mode belongs to every process that shares it, so it is never changed:
// a transfer that would block waits here until the descriptor is ready.
#include <poll.h>

#include <cerrno>

#include "platform/control.h"
#include "platform/posix/direct_syscall.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

bool wait_until_ready(int fd, bool for_writing) {
  pollfd one = {fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
  // The end of the other side (POLLHUP, POLLERR) is ready too: the transfer
  // that follows reports it. A signal only cuts the wait short, unless it
  // brought a control event that this thread is to take (no control thread
  // exists): the transfer then fails with EINTR and hands the event over.
  for (;;) {
    const long result = guarded_syscall(SYS_poll, reinterpret_cast<long>(&one), 1, -1);
    if (result >= 0) return true;
    errno = static_cast<int>(-result);
    if (errno != EINTR || control_event_state() == CONTROL_EVENT_FOR_THIS_THREAD) return false;
  }
}

}  // namespace riroze::platform::posix
