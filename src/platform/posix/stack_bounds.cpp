// Linux backend: the lowest address that a thread's stack may reach, which
// tells a stack overflow from any other access violation. It is worked out
// only when a fault arrives, inside the fault handler, so that a run without
// a fault never reads the process's mappings: for the main thread that takes
// a walk over /proc/self/maps, done here with plain system calls only (where
// no /proc is mounted, the stack's top is found from what the system put
// there when the program started). Another
// thread's stack is described by its attributes, whose look-up may use the
// heap: the guarded region asks for it on entry, before any fault.
#include <fcntl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/posix/fault_codes.h"

namespace riroze::platform::posix {

namespace {

// Reads /proc/self/maps through a small buffer, without the C library's
// streams, which must not be used inside a signal handler.
class MapsReader {
 public:
  explicit MapsReader(int fd) : fd_(fd) {}

  // The address range at the start of the next line ("from-to ..."); false
  // at the end of the file or on a line that does not start that way.
  bool next_range(uintptr_t* from, uintptr_t* to) {
    char c = '\0';
    if (!read_hex(from, &c) || c != '-') return false;
    if (!read_hex(to, &c)) return false;
    while (c != '\n') {
      if (!next(&c)) return true;  // the last line, without its line end
    }
    return true;
  }

 private:
  int fd_;
  char buffer_[1024];
  std::size_t used_ = 0;
  std::size_t at_ = 0;

  bool next(char* c) {
    if (at_ == used_) {
      ssize_t n;
      do {
        n = ::read(fd_, buffer_, sizeof buffer_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return false;
      used_ = static_cast<std::size_t>(n);
      at_ = 0;
    }
    *c = buffer_[at_++];
    return true;
  }

  // A hexadecimal number; *stop is the character after it.
  bool read_hex(uintptr_t* value, char* stop) {
    uintptr_t v = 0;
    int digits = 0;
    char c = '\0';
    for (;;) {
      if (!next(&c)) {
        c = '\0';
        break;
      }
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else break;
      v = v * 16 + static_cast<uintptr_t>(d);
      ++digits;
    }
    *value = v;
    *stop = c;
    return digits > 0;
  }
};

// The end of the main thread's stack mapping, without /proc: the system
// copies the path that the program was started by to the very top of that
// stack, followed by one null pointer. 0 when there is no such path.
uintptr_t main_stack_end_by_start_path(uintptr_t page) {
  const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (path == nullptr) return 0;
  std::size_t length = 0;
  while (path[length] != '\0') ++length;
  const uintptr_t end = reinterpret_cast<uintptr_t>(path) + length + 1 + sizeof(void*);
  return (end + page - 1) & ~(page - 1);
}

// The main thread's stack is the mapping that holds `probe`; it may grow down
// to RLIMIT_STACK below the mapping's end (the limit cut to whole pages), but
// never into the mapping below it. Without /proc the mapping below is not
// known, only the end. 0 when the mapping cannot be found.
uintptr_t main_thread_stack_low(uintptr_t probe) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = 0, to = 0, below = 0;
  bool found = false;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    MapsReader maps(fd);
    while (maps.next_range(&from, &to)) {
      if (from <= probe && probe < to) {
        found = true;
        break;
      }
      below = to;
    }
    ::close(fd);
  } else {
    to = main_stack_end_by_start_path(page);
    found = probe < to && limit.rlim_cur != RLIM_INFINITY;
  }
  if (!found) return 0;
  const uintptr_t reach = static_cast<uintptr_t>(limit.rlim_cur) & ~(page - 1);
  uintptr_t low = below;
  if (limit.rlim_cur != RLIM_INFINITY && reach < to && to - reach > low) low = to - reach;
  return low;
}

}  // namespace

uintptr_t stack_low_of_faulting_thread(uintptr_t probe) {
  if (syscall(SYS_gettid) == getpid()) return main_thread_stack_low(probe);
  return stack_low_of_other_thread();
}

uintptr_t stack_low_of_other_thread() {
  // Described by the thread's own attributes, with no file read.
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return rc == 0 ? reinterpret_cast<uintptr_t>(low) : 0;
}

}  // namespace riroze::platform::posix
