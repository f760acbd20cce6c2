// Sockets that carry messages (SOCK_SEQPACKET, SOCK_DGRAM) as a standard
// descriptor that a unit reads.
//
// A read of such a socket takes one whole message and drops what of it the
// request had no room for, so the one-byte reads of a pipe would keep only
// the first byte of every line. The backend therefore takes each message
// whole, into a buffer of the descriptor's own, and hands it out as the reads
// ask, as a pipe hands out its bytes: the rest of a message is read-ahead,
// and nothing is dropped. A message of no bytes reads as the end of input, as
// the end of a sequenced-packet socket does. (A datagram socket has no end:
// its sender's leaving is never seen, so only an answer, an end-of-file line,
// an empty datagram or a control event ends the wait for the next message.)
//
// Only the standard descriptors can be such a socket here: a unit's file
// opened by name never is one (a socket's name cannot be opened).
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// Bit n set: standard descriptor n is a message socket.
std::atomic<unsigned> g_message_sockets{0};

// The message being handed out, per standard descriptor. Reads of one
// descriptor come from the unit that holds it, one at a time.
struct HeldMessage {
  char* bytes;
  std::size_t capacity;
  std::size_t start;
  std::size_t end;
};
HeldMessage g_held[3];

// Waits for the next message and gives its size; -1 with errno on failure.
// The wait is the backend's guarded poll, never a blocking recv, so that a
// control event recorded just before it ends it as it ends every other wait.
ssize_t next_message_size(int fd) {
  for (;;) {
    const ssize_t size = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size >= 0) return size;
    if (!(would_block(errno) && wait_until_ready(fd, false))) return -1;
  }
}

bool read_failed(int e, uint32_t* got) {
  if (got != nullptr) *got = 0;
  record_failure(e, err::kReadFault);
  return false;
}

}  // namespace

void note_message_socket(int fd) {
  if (fd < 0 || fd > 2) return;
  int type = 0;
  socklen_t size = sizeof type;
  const bool messages =
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && (type == SOCK_SEQPACKET || type == SOCK_DGRAM);
  if (messages) g_message_sockets.fetch_or(1u << fd, std::memory_order_release);
  else g_message_sockets.fetch_and(~(1u << fd), std::memory_order_release);
}

bool is_message_socket(int fd) {
  return fd >= 0 && fd < 3 && (g_message_sockets.load(std::memory_order_acquire) >> fd & 1u) != 0;
}

bool read_message_socket(int fd, void* buf, uint32_t len, uint32_t* got) {
  HeldMessage& held = g_held[fd];
  while (held.start == held.end && len > 0) {
    const ssize_t size = next_message_size(fd);
    if (size < 0) return read_failed(errno, got);
    if (static_cast<std::size_t>(size) > held.capacity) {
      char* bigger = static_cast<char*>(std::realloc(held.bytes, static_cast<std::size_t>(size)));
      if (bigger == nullptr) return read_failed(ENOMEM, got);
      held.bytes = bigger;
      held.capacity = static_cast<std::size_t>(size);
    }
    // The message is there and this takes it whole (an empty one too),
    // unless another reader of the socket took it first: then wait again.
    const ssize_t n = recv(fd, held.bytes, held.capacity, MSG_DONTWAIT);
    if (n < 0 && (would_block(errno) || errno == EINTR)) continue;
    if (n < 0) return read_failed(errno, got);
    held.start = 0;
    held.end = static_cast<std::size_t>(n);
    if (n == 0) break;
  }
  const std::size_t left = held.end - held.start;
  const std::size_t n = left < len ? left : len;
  if (n > 0) std::memcpy(buf, held.bytes + held.start, n);
  held.start += n;
  if (got != nullptr) *got = static_cast<uint32_t>(n);
  return true;
}

}  // namespace riroze::platform::posix
