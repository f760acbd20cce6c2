// Waiting for a descriptor that another program left in non-blocking mode.
// Its mode belongs to every process that shares it, so it is never changed:
// a transfer that would block waits here until the descriptor is ready.
#include <poll.h>

#include <cerrno>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

bool wait_until_ready(int fd, bool for_writing) {
  pollfd one = {fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
  // The end of the other side (POLLHUP, POLLERR) is ready too: the transfer
  // that follows reports it.
  return poll(&one, 1, -1) >= 0;
}

}  // namespace riroze::platform::posix
