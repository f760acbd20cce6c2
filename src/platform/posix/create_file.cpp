// Opening files by name on Linux, with the access, sharing and dispositions of
// the Windows call, and the Windows device names mapped to Linux device files.
// A file opened here never takes descriptor 0, 1 or 2: those numbers belong to
// the standard handles alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/files.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// Dispositions beyond the four of files.h that the Windows call also knows.
constexpr uint32_t kDispositionTruncateExisting = 5;

struct DeviceFile {
  const char* name;    // the Windows device name, compared without regard to case
  const char* path;    // the Linux device file
  bool whole_name;     // recognised only as the whole name (no folder, no extension)
};

// The console is the controlling terminal; NUL discards; printers and serial
// ports are the first Linux ones. A device that is absent fails like a missing
// file; none of these names ever creates a regular file.
constexpr DeviceFile kDeviceFiles[] = {
    {"CONIN$", "/dev/tty", true},  {"CONOUT$", "/dev/tty", true}, {"CON", "/dev/tty", false},
    {"NUL", "/dev/null", false},   {"PRN", "/dev/lp0", false},    {"AUX", "/dev/ttyS0", false},
    {"COM1", "/dev/ttyS0", false}, {"COM2", "/dev/ttyS1", false}, {"COM3", "/dev/ttyS2", false},
    {"COM4", "/dev/ttyS3", false}, {"COM5", "/dev/ttyS4", false}, {"COM6", "/dev/ttyS5", false},
    {"COM7", "/dev/ttyS6", false}, {"COM8", "/dev/ttyS7", false}, {"COM9", "/dev/ttyS8", false},
    {"LPT1", "/dev/lp0", false},   {"LPT2", "/dev/lp1", false},   {"LPT3", "/dev/lp2", false},
    {"LPT4", "/dev/lp3", false},   {"LPT5", "/dev/lp4", false},   {"LPT6", "/dev/lp5", false},
    {"LPT7", "/dev/lp6", false},   {"LPT8", "/dev/lp7", false},   {"LPT9", "/dev/lp8", false},
};

bool same_ignoring_case(const char* a, std::size_t a_len, const char* b) {
  const std::size_t b_len = std::strlen(b);
  if (a_len != b_len) return false;
  for (std::size_t i = 0; i < a_len; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// The Linux device file of a Windows device name, or null for an ordinary
// file. As on Windows, the reserved names are devices in any folder and with
// any extension ("dir/nul.txt"); the console buffers only by their own name.
const char* device_file_of(const char* name) {
  const char* last_slash = std::strrchr(name, '/');
  const char* component = last_slash != nullptr ? last_slash + 1 : name;
  std::size_t base_len = std::strcspn(component, ".:");
  while (base_len > 0 && component[base_len - 1] == ' ') --base_len;
  const std::size_t name_len = std::strlen(name);
  for (const DeviceFile& device : kDeviceFiles) {
    if (device.whole_name ? same_ignoring_case(name, name_len, device.name)
                          : same_ignoring_case(component, base_len, device.name)) {
      return device.path;
    }
  }
  return nullptr;
}

// A name whose folder does not exist is "path not found", as on Windows;
// ENOENT alone cannot tell that from a missing file.
uint32_t record_missing(const char* name) {
  const char* last_slash = std::strrchr(name, '/');
  bool folder_exists = true;
  if (last_slash != nullptr && last_slash != name) {
    const std::size_t len = static_cast<std::size_t>(last_slash - name);
    char folder[4096];
    if (len >= sizeof folder) return record_code(err::kPathNotFound, ENOENT);
    std::memcpy(folder, name, len);
    folder[len] = '\0';
    struct stat st;
    folder_exists = stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
  }
  return record_code(folder_exists ? err::kFileNotFound : err::kPathNotFound, ENOENT);
}

Handle fail_open(const char* name, int e) {
  if (e == ENOENT) record_missing(name);
  else record_failure(e, err::kAccessDenied);
  return kInvalidHandle;
}

// Devices are opened without blocking (a serial line would wait for its
// carrier), then switched back to blocking transfers.
Handle open_device(const char* path, int flags) {
  const int fd = keep_above_standard_descriptors(::open(path, flags | O_NONBLOCK));
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) record_code(err::kFileNotFound, e);
    else record_failure(e, err::kAccessDenied);
    return kInvalidHandle;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// A named pipe, or a pipe reached by a name such as /dev/stdin, is opened for
// the direction its handle is used in: at once when the access names one
// direction, at the first transfer when it names both. Permission is checked
// now either way, so that a refusal is an open that fails.
Handle open_named_pipe(const char* name, bool reads, bool writes) {
  const int wanted = (reads ? R_OK : 0) | (writes ? W_OK : 0);
  if (wanted != 0 && faccessat(AT_FDCWD, name, wanted, AT_EACCESS) != 0) {
    return fail_open(name, errno);
  }
  int fd;
  if (reads && writes) {
    fd = open_pipe_undecided(name);
  } else {
    fd = keep_above_standard_descriptors(
        ::open(name, (writes ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY));
  }
  if (fd < 0) return fail_open(name, errno);
  return fd;
}

// The descriptor that a name reaches through the process's own descriptor
// folder (/dev/stdout, /dev/fd/1, /proc/self/fd/1, ...), or -1 for any other
// name. Opening such a name makes a new open of the file behind the
// descriptor, which does not inherit how the descriptor was opened.
int own_descriptor_named(const char* name) {
  static constexpr const char* kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd) {
    if (std::strcmp(name, kStandard[fd]) == 0) return fd;
  }
  const char* number = nullptr;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t len = std::strlen(folder);
    if (std::strncmp(name, folder, len) == 0) number = name + len;
  }
  if (number == nullptr || *number == '\0') return -1;
  int fd = 0;
  for (const char* c = number; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || fd > 100000) return -1;
    fd = fd * 10 + (*c - '0');
  }
  return fd;
}

// A file reached through a descriptor that appends (`>> log` with
// FORT6=/dev/stdout) is written at its end as that descriptor writes: the new
// open appends too, so that it neither overwrites nor cuts what the file held.
void append_as_the_descriptor_named(const char* name, int fd) {
  const int own = own_descriptor_named(name);
  if (own < 0 || standard_descriptor_closed_at_start(own)) return;
  const int theirs = fcntl(own, F_GETFL);
  if (theirs < 0 || (theirs & O_APPEND) == 0) return;
  const int ours = fcntl(fd, F_GETFL);
  if (ours >= 0 && (ours & O_ACCMODE) != O_RDONLY) fcntl(fd, F_SETFL, ours | O_APPEND);
}

bool is_named_pipe(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

// CreateFileA. CREATE_ALWAYS and OPEN_ALWAYS leave 183 ("already exists") as
// the last error when the file was there, 0 when they created it. A folder is
// refused with "access denied".
Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition) {
  if (name == nullptr) {
    record_failure(EINVAL, err::kInvalidParameter);
    return kInvalidHandle;
  }
  if (name[0] == '\0') {
    record_code(err::kPathNotFound, ENOENT);
    return kInvalidHandle;
  }
  int flags = O_CLOEXEC | O_NOCTTY;
  const bool reads = (access & ACCESS_READ) != 0;
  const bool writes = (access & ACCESS_WRITE) != 0;
  // A handle without data access is opened for reading: Linux has no such handle.
  flags |= writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;

  if (const char* device = device_file_of(name)) return open_device(device, flags);

  // CREATE_NEW never opens what is there; every other disposition may.
  if (disposition != DISPOSITION_CREATE_NEW && is_named_pipe(name)) {
    const Handle pipe = open_named_pipe(name, reads, writes);
    if (pipe == kInvalidHandle) return pipe;
    const bool reports_existing =
        disposition == DISPOSITION_CREATE_ALWAYS || disposition == DISPOSITION_OPEN_ALWAYS;
    set_last_error(reports_existing ? err::kAlreadyExists : err::kSuccess);
    return pipe;
  }

  // A file is cut only once its sharing has let this open stand.
  bool truncate = false;
  int fd = -1;
  uint32_t success_code = err::kSuccess;
  bool set_success_code = false;
  switch (disposition) {
    case DISPOSITION_CREATE_NEW:
      fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
      if (fd < 0) return fail_open(name, errno);
      break;
    case DISPOSITION_OPEN_EXISTING:
      fd = ::open(name, flags);
      if (fd < 0) return fail_open(name, errno);
      break;
    case kDispositionTruncateExisting:
      fd = ::open(name, flags);
      if (fd < 0) return fail_open(name, errno);
      truncate = true;
      break;
    case DISPOSITION_CREATE_ALWAYS:
    case DISPOSITION_OPEN_ALWAYS: {
      // Create exclusively first, so that whether the file existed is known
      // exactly; a file that appears or vanishes in between sends us round again.
      for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) break;
        if (errno != EEXIST || attempt == 8) return fail_open(name, errno);
        fd = ::open(name, flags);
        if (fd >= 0) {
          success_code = err::kAlreadyExists;
          truncate = disposition == DISPOSITION_CREATE_ALWAYS;
          break;
        }
        if (errno != ENOENT) return fail_open(name, errno);
      }
      set_success_code = true;
      break;
    }
    default:
      record_failure(EINVAL, err::kInvalidParameter);
      return kInvalidHandle;
  }

  fd = keep_above_standard_descriptors(fd);
  if (fd < 0) return fail_open(name, errno);
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    record_failure(EISDIR, err::kAccessDenied);
    return kInvalidHandle;
  }
  if (known && S_ISREG(st.st_mode) && !claim_sharing(fd, access, share)) {
    ::close(fd);
    record_code(err::kSharingViolation, EBUSY);
    return kInvalidHandle;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    return fail_open(name, e);
  }
  if (known && S_ISREG(st.st_mode) && !truncate) append_as_the_descriptor_named(name, fd);
  if (set_success_code) set_last_error(success_code);
  return fd;
}

}  // namespace riroze::platform::posix
