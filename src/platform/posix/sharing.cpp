// The sharing modes of CreateFileA on Linux, which has no mandatory sharing.
//
// Every open of a regular file by name leaves marks on it, as
// open-file-description locks far beyond any real end of file (they lock no
// data and are released with the descriptor, also when the process dies):
// one mark for reading, one for writing, and one for each kind of access that
// its sharing refuses to others. An open meets a sharing violation, as on
// Windows, when another open refuses the access that it asks for, or holds an
// access that its own sharing refuses. Only programs on this layer leave and
// heed the marks; other programs are not held back.
//
// A mark is set first and the others' marks are tested after, so two
// conflicting opens at the same moment both see each other: both fail, and
// neither writes where the other does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// Each mark is a region of its own; a lock anywhere in it is that mark.
enum Mark { READING, WRITING, REFUSES_READING, REFUSES_WRITING, MARK_COUNT };
constexpr off_t kMarksStart = off_t{1} << 62;
constexpr off_t kMarkSpan = off_t{1} << 20;

off_t mark_start(Mark mark) { return kMarksStart + mark * kMarkSpan; }

struct flock lock_of(short type, off_t start, off_t len) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = len;
  return lock;
}

// A descriptor with read access takes a shared lock at the region's start;
// one without can only take exclusive locks, on a byte of its own.
bool set_mark(int fd, bool readable, Mark mark) {
  if (readable) {
    struct flock lock = lock_of(F_RDLCK, mark_start(mark), 1);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
  }
  const uint64_t own = static_cast<uint64_t>(getpid()) * 64 + static_cast<uint64_t>(fd);
  const off_t spread = static_cast<off_t>(own % (kMarkSpan - 1));
  for (off_t i = 0; i < 64; ++i) {
    struct flock lock = lock_of(F_WRLCK, mark_start(mark) + 1 + (spread + i) % (kMarkSpan - 1), 1);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
  }
  return false;
}

// True when another open file description holds the mark.
bool others_hold(int fd, Mark mark) {
  struct flock probe = lock_of(F_WRLCK, mark_start(mark), kMarkSpan);
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void clear_marks(int fd) {
  struct flock all = lock_of(F_UNLCK, kMarksStart, MARK_COUNT * kMarkSpan);
  fcntl(fd, F_OFD_SETLK, &all);
}

}  // namespace

bool claim_sharing(int fd, uint32_t access, uint32_t share) {
  const bool reads = (access & ACCESS_READ) != 0;
  const bool writes = (access & ACCESS_WRITE) != 0;
  const bool refuses_reading = (share & SHARE_READ) == 0;
  const bool refuses_writing = (share & SHARE_WRITE) == 0;
  const struct {
    bool wanted;
    Mark mark;
  } marks[] = {{reads, READING}, {writes, WRITING},
               {refuses_reading, REFUSES_READING}, {refuses_writing, REFUSES_WRITING}};
  for (const auto& m : marks) {
    // A file system without such locks cannot carry sharing: the open stands.
    if (m.wanted && !set_mark(fd, reads, m.mark)) {
      if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) {
        clear_marks(fd);
        return true;
      }
      break;
    }
  }
  const bool violation = (reads && others_hold(fd, REFUSES_READING)) ||
                         (writes && others_hold(fd, REFUSES_WRITING)) ||
                         (refuses_reading && others_hold(fd, READING)) ||
                         (refuses_writing && others_hold(fd, WRITING));
  if (!violation) return true;
  clear_marks(fd);
  return false;
}

}  // namespace riroze::platform::posix
