// Whether two descriptors reach one regular file: the test behind refusing a
// program's own output as its input.
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

// The same device and inode, both regular files. A descriptor that fstat
// cannot ask leaves its error and counts as no match.
bool same_file(Handle a, Handle b) {
  struct stat first;
  struct stat second;
  if (a < 0 || b < 0 || a > 0x7fffffff || b > 0x7fffffff) {
    record_failure(EBADF, err::kInvalidHandleError);
    return false;
  }
  if (stat_descriptor(static_cast<int>(a), &first) != 0 || stat_descriptor(static_cast<int>(b), &second) != 0) {
    record_failure(errno, err::kInvalidHandleError);
    return false;
  }
  return S_ISREG(first.st_mode) && S_ISREG(second.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace riroze::platform::posix
