// Files and handles: the operating-system file API as the record layer sees it.
//
// The core speaks the Windows vocabulary: opaque handles, four file types and
// Windows error codes. Each backend maps its native API onto it. Every call goes
// through the table `files()`, which is the native backend unless a test has
// installed a fake with `set_files` (fault injection: fail the Nth call, ...).
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze::platform {

// A Windows HANDLE value, or a POSIX descriptor. -1 is the invalid-handle value.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

enum StdHandleId : uint32_t { STD_INPUT = 0, STD_OUTPUT = 1, STD_ERROR = 2 };

// GetFileType answers.
enum FileType : uint32_t {
  FILE_KIND_UNKNOWN = 0,
  FILE_KIND_DISK = 1,
  FILE_KIND_CHAR = 2,
  FILE_KIND_PIPE = 3,
};

// CreateFileA access, sharing and disposition values.
enum : uint32_t { ACCESS_READ = 0x80000000u, ACCESS_WRITE = 0x40000000u };
enum : uint32_t { SHARE_READ = 1, SHARE_WRITE = 2 };
enum : uint32_t { DISPOSITION_CREATE_NEW = 1, DISPOSITION_CREATE_ALWAYS = 2, DISPOSITION_OPEN_EXISTING = 3, DISPOSITION_OPEN_ALWAYS = 4 };

// SetFilePointer move methods.
enum : uint32_t { SEEK_FROM_BEGIN = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// Windows error codes, the only error vocabulary of the core.
namespace err {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandleError = 6;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kInvalidDrive = 15;
inline constexpr uint32_t kWriteProtect = 19;
inline constexpr uint32_t kBadUnit = 20;
inline constexpr uint32_t kWriteFault = 29;
inline constexpr uint32_t kReadFault = 30;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kHandleEof = 38;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kBrokenPipe = 109;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kNegativeSeek = 131;
inline constexpr uint32_t kSeekOnDevice = 132;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kBadPathname = 161;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kFilenameExcedRange = 206;
inline constexpr uint32_t kPipeNoData = 232;
inline constexpr uint32_t kOperationAborted = 995;
inline constexpr uint32_t kNoUnicodeTranslation = 1113;
inline constexpr uint32_t kIoDevice = 1117;
}  // namespace err

// The file API, one member per row of file_api.inc, where each is described.
struct FileApi {
#define RIROZE_FILE_CALL(type, name, parameters) type(*name) parameters;
#include "platform/file_api.inc"
};

// One write_file of `len` bytes to `h` through `api`; false with the error
// current. A write that takes nothing is a write fault.
inline bool write_file_once(const FileApi& api, Handle h, const char* data, uint32_t len, uint32_t* put) {
  *put = 0;
  if (!api.write_file(h, data, len, put)) return false;
  if (*put != 0) return true;
  api.set_last_error(err::kWriteFault);
  return false;
}

// The table in force: the native backend by default.
const FileApi& files();
// Installs a replacement table (tests); nullptr restores the native backend.
void set_files(const FileApi* api);
// The native backend's table, which each backend defines.
extern const FileApi kNativeFiles;
const FileApi& native_files();

}  // namespace riroze::platform
