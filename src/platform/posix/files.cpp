// The Linux file table (the native FileApi): descriptors as handles. The
// standard handles are descriptors 0, 1 and 2, as the process was started
// with them; a closed descriptor is an invalid handle, and every call on it
// fails with the invalid-handle code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/control.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/posix/direct_syscall.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform {

namespace {

int fd_of(Handle h) { return h < 0 || h > 0x7fffffff ? -1 : static_cast<int>(h); }

// How long a write that finds its pipe's reader gone waits for a control event
// that may be on its way, in steps of a millisecond.
constexpr int kBrokenPipeGraceMs = 50;

// Control-C at a pipeline reaches each of its processes in turn, so the
// reader after this process may be ended by it and close the pipe before the
// same signal has reached this process. A write that finds the reader gone
// gives the event that moment to arrive, so that the event wins over the
// broken pipe every run, as it does when it has already arrived. The wait
// ends as soon as an event is pending; with no event it only delays a report
// that ends the program anyway.
void give_a_pipelines_event_time_to_arrive() {
  for (int waited = 0; waited < kBrokenPipeGraceMs && control_event_state() == CONTROL_EVENT_NONE; ++waited) {
    threads().sleep_ms(1);
  }
}

// A failed write. EBADF on a descriptor that is open means it was opened for
// reading only (`1<file`): Windows refuses such a write with "access denied",
// not as an invalid handle, which a standard output would take for no output
// at all and drop the records without a word. The text stays EBADF's.
__attribute__((noinline)) void record_write_failure(int fd, int e) {
  if (e == EBADF && fd >= 0) {
    const int mode = fcntl(fd, F_GETFL);
    if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
      posix::record_code(err::kAccessDenied, e);
      return;
    }
  }
  if (e == EPIPE) give_a_pipelines_event_time_to_arrive();
  posix::record_failure(e, err::kWriteFault);
  if (e == EIO) posix::raise_close_event_if_hung_up(fd);
}

Handle std_handle(StdHandleId which) {
  if (which > STD_ERROR) {
    posix::record_failure(EBADF, err::kInvalidHandleError);
    return kInvalidHandle;
  }
  const int fd = static_cast<int>(which);
  if (posix::standard_descriptor_closed_at_start(fd)) {
    posix::record_failure(EBADF, err::kInvalidHandleError);
    return kInvalidHandle;
  }
  if (posix::standard_descriptor_known_open(fd)) return fd;
  if (fcntl(fd, F_GETFD) < 0) {
    posix::record_failure(errno, err::kInvalidHandleError);
    return kInvalidHandle;
  }
  return fd;
}

// Regular files and block devices are disks, character devices are consoles
// and devices, FIFOs and sockets are pipes; anything else (a folder) is
// unknown, with the last error cleared as GetFileType does. A socket that
// carries messages is noted, so that its reads keep each message whole.
FileType file_type(Handle h) {
  struct stat st;
  if (posix::stat_descriptor(fd_of(h), &st) != 0) {
    posix::record_failure(errno, err::kInvalidHandleError);
    return FILE_KIND_UNKNOWN;
  }
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_KIND_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_KIND_CHAR;
  if (S_ISSOCK(st.st_mode)) posix::note_message_socket(fd_of(h));
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_KIND_PIPE;
  posix::set_last_error(err::kSuccess);
  return FILE_KIND_UNKNOWN;
}

// What read_file does after its first read returned `n` (or, for a named
// pipe not yet used, before any read): a descriptor in non-blocking mode is
// waited for, a failure is recorded, and the end of a terminal that hung up
// raises the window-close event. Out of line, so that a read that
// succeeds at once costs one call.
__attribute__((noinline)) bool finish_read(int fd, void* buf, uint32_t len, uint32_t* got, ssize_t n) {
  // Non-blocking mode that another program chose: wait, lose nothing.
  while (n < 0 && posix::would_block(errno) && posix::wait_until_ready(fd, false)) {
    n = posix::system_read(fd, buf, len);
  }
  if (n < 0) {
    const int e = errno;
    if (got != nullptr) *got = 0;
    posix::record_failure(e, err::kReadFault);
    if (e == EIO) posix::raise_close_event_if_hung_up(fd);
    return false;
  }
  if (n == 0 && len > 0) posix::raise_close_event_if_hung_up(fd);
  if (got != nullptr) *got = static_cast<uint32_t>(n);
  return true;
}

__attribute__((noinline)) bool read_undecided_pipe(int fd, void* buf, uint32_t len, uint32_t* got) {
  if (!posix::settle_pipe_direction(fd, false)) {
    if (got != nullptr) *got = 0;
    posix::record_failure(errno, err::kReadFault);
    return false;
  }
  return finish_read(fd, buf, len, got, posix::system_read(fd, buf, len));
}

// A named pipe not yet used is opened for writing first.
bool write_file(Handle h, const void* buf, uint32_t len, uint32_t* put) {
  const int fd = fd_of(h);
  std::size_t written = 0;
  const bool ready = !posix::pipe_direction_undecided(fd) || posix::settle_pipe_direction(fd, true);
  const bool ok = ready && posix::write_all(fd, buf, len, &written);
  if (!ok) record_write_failure(fd, errno);
  if (put != nullptr) *put = static_cast<uint32_t>(written);
  return ok;
}

// Cuts the file at the current position. A handle opened for reading only is
// refused with "access denied", as on Windows (Linux says EBADF or EINVAL).
bool set_end_of_file(Handle h) {
  const int fd = fd_of(h);
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) {
    posix::record_failure(errno, err::kInvalidParameter);
    return false;
  }
  if (ftruncate(fd, at) != 0) {
    const int e = errno;
    const int mode = fcntl(fd, F_GETFL);
    if ((e == EBADF || e == EINVAL) && mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
      posix::record_code(err::kAccessDenied, e);
    } else {
      posix::record_failure(e, err::kInvalidParameter);
    }
    return false;
  }
  return true;
}

bool writes_at_end(Handle h) {
  const int mode = fcntl(fd_of(h), F_GETFL);
  return mode >= 0 && (mode & O_APPEND) != 0;
}

// EINTR is success: Linux has released the descriptor whatever close says.
bool close_handle(Handle h) {
  posix::forget_pipe(fd_of(h));
  posix::forget_standard_descriptor(fd_of(h));
  if (::close(fd_of(h)) != 0 && errno != EINTR) {
    posix::record_failure(errno, err::kInvalidHandleError);
    return false;
  }
  return true;
}

// One read. End of file, and a pipe whose writer has gone, give success with
// 0 bytes. A read cut short by a signal fails with "operation aborted": only a
// handler installed without SA_RESTART does that, and it means to stop the read.
// A named pipe not yet used is opened for reading first; a descriptor in
// non-blocking mode is waited for.
bool read_file(Handle h, void* buf, uint32_t len, uint32_t* got) {
  const int fd = fd_of(h);
  if (posix::pipe_direction_undecided(fd)) return read_undecided_pipe(fd, buf, len, got);
  if (posix::is_message_socket(fd)) return posix::read_message_socket(fd, buf, len, got);
  const ssize_t n = posix::system_read(fd, buf, len);
  if (n <= 0) return finish_read(fd, buf, len, got, n);
  if (got != nullptr) *got = static_cast<uint32_t>(n);
  return true;
}

bool set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  int whence;
  switch (method) {
    case SEEK_FROM_BEGIN: whence = SEEK_SET; break;
    case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
    case SEEK_FROM_END: whence = SEEK_END; break;
    default: posix::record_failure(EINVAL, err::kInvalidParameter); return false;
  }
  const off_t at = lseek(fd_of(h), static_cast<off_t>(distance), whence);
  if (at < 0) {
    // With a valid move method, EINVAL can only mean a position before the start.
    const int e = errno;
    if (e == EINVAL) posix::record_code(err::kNegativeSeek, e);
    else posix::record_failure(e, err::kSeekOnDevice);
    return false;
  }
  if (new_position != nullptr) *new_position = static_cast<int64_t>(at);
  return true;
}

// Descriptor 1, the text-mode descriptor of a console's records.
bool write_console(const char* bytes, uint32_t len) {
  if (posix::write_all(1, bytes, len, nullptr)) return true;
  record_write_failure(1, errno);
  return false;
}

// The entries that live in files of their own.
using posix::create_file;
using posix::display_name;
using posix::full_path_name;
using posix::get_last_error;
using posix::name_prefix_length;
using posix::same_file;
using posix::set_last_error;

}  // namespace

const FileApi kNativeFiles = {
#define RIROZE_FILE_CALL(type, name, parameters) name,
#include "platform/file_api.inc"
};

const FileApi& native_files() { return kNativeFiles; }

}  // namespace riroze::platform
