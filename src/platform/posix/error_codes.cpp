// The Linux backend's error vocabulary: errno mapped to the Windows error codes
// that the core understands, the thread's last error, and the system text of
// a code (the strerror text of the errno that produced it).
#include <cerrno>
#include <cstring>

#include <atomic>

#include "platform/files.h"
#include "platform/posix/posix_io.h"
#include "platform/process.h"

namespace riroze::platform {

namespace {

thread_local uint32_t t_last_error = 0;

// The errno behind the last failure that produced each code; 0 for a code the
// backend never produced. Codes beyond the table keep no text.
constexpr uint32_t kRememberedCodes = 2048;
std::atomic<int> g_errno_behind[kRememberedCodes];

}  // namespace

namespace posix {

uint32_t windows_error_from_errno(int e, uint32_t fallback) {
  switch (e) {
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EMFILE:
    case ENFILE: return err::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return err::kAccessDenied;  // Windows refuses to open a folder as a file
    case EBADF: return err::kInvalidHandleError;
    case ENOMEM: return err::kNotEnoughMemory;
    case EROFS: return err::kWriteProtect;
    case ENXIO:
    case ENODEV: return err::kBadUnit;
    case ETXTBSY: return err::kSharingViolation;
    case EEXIST: return err::kFileExists;
    case EINVAL: return err::kInvalidParameter;
    case EPIPE:
    case ECONNRESET: return err::kBrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::kDiskFull;
    case ESPIPE: return err::kSeekOnDevice;
    case ELOOP: return err::kBadPathname;
    case ENAMETOOLONG: return err::kFilenameExcedRange;
    case EINTR: return err::kOperationAborted;  // a call cut short on purpose by a signal
    case EIO: return err::kIoDevice;
    default: return fallback;
  }
}

uint32_t record_code(uint32_t code, int e) {
  if (code < kRememberedCodes) g_errno_behind[code].store(e, std::memory_order_relaxed);
  t_last_error = code;
  return code;
}

uint32_t record_failure(int e, uint32_t fallback) {
  return record_code(windows_error_from_errno(e, fallback), e);
}

uint32_t get_last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

}  // namespace posix

// The strerror text of the errno that produced `code`, with CR LF added so the
// line reads like the Windows texts; cut to fit `out`, always NUL-terminated.
std::size_t system_error_text(uint32_t code, char* out, std::size_t out_size) {
  if (out == nullptr || out_size == 0 || code >= kRememberedCodes) return 0;
  const int e = g_errno_behind[code].load(std::memory_order_relaxed);
  if (e == 0) return 0;
  char scratch[256];
  const char* text = strerror_r(e, scratch, sizeof scratch);
  std::size_t len = std::strlen(text);
  if (len > out_size - 1) len = out_size - 1;
  std::memcpy(out, text, len);
  for (const char* end = "\r\n"; *end != '\0' && len < out_size - 1; ++end) out[len++] = *end;
  out[len] = '\0';
  return len;
}

}  // namespace riroze::platform
