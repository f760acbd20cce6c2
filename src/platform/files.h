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

// The file API. Every member behaves like the Windows call it is named after:
// a failing call returns false (or kInvalidHandle, or 0) and leaves its error
// code for `get_last_error`, which the caller reads at once.
struct FileApi {
  Handle (*std_handle)(StdHandleId which);             // GetStdHandle
  FileType (*file_type)(Handle h);                     // GetFileType
  // CreateFileA. On Windows the name, in the ANSI code page, is turned into
  // UTF-16 once with that code page and opened with the wide call. CREATE_ALWAYS and OPEN_ALWAYS leave kAlreadyExists as the
  // last error when the file was there, 0 when they made it. `share` holds
  // between the opens of programs on this layer (Linux: a kSharingViolation
  // from marks that each open leaves); the Windows device names open the
  // matching Linux devices. On Linux a named pipe opened both ways is opened
  // for the direction of its first transfer, and no file takes the number of
  // a standard descriptor.
  Handle (*create_file)(const char* name, uint32_t access, uint32_t share,
                        uint32_t disposition);
  // GetFullPathNameA: length without the NUL when it fits `size`, else the
  // size needed including the NUL; 0 on failure. Lengths are in bytes. On
  // Windows the name is in the ANSI code page and the expansion is made on
  // its UTF-16 form; an expansion that the code page cannot carry (a folder
  // named outside it) fails, so that the caller keeps the name as given,
  // which create_file resolves against the real folder.
  uint32_t (*full_path_name)(const char* name, uint32_t size, char* out);
  // ReadFile: one read. End of file is success with 0 bytes; so is, on
  // Linux, a pipe whose writer has gone (Windows fails with kBrokenPipe). A
  // read cut short on purpose fails with kOperationAborted (Windows: control-C
  // at a console read; Linux: a signal whose handler has no SA_RESTART).
  bool (*read_file)(Handle h, void* buf, uint32_t len, uint32_t* got);
  // WriteFile, going on after a write that took only part of the bytes until
  // all are written or a write fails; `put` is what went out either way.
  bool (*write_file)(Handle h, const void* buf, uint32_t len, uint32_t* put);
  // The text-mode write of descriptor 1: every LF goes out as CR LF. Used only
  // when unit output reaches the standard output handle and it is a console.
  bool (*text_write_stdout)(const void* buf, uint32_t len);
  bool (*set_file_pointer)(Handle h, int64_t distance, uint32_t method,
                           int64_t* new_position);     // SetFilePointerEx
  bool (*set_end_of_file)(Handle h);                   // SetEndOfFile
  bool (*close_handle)(Handle h);                      // CloseHandle
  uint32_t (*get_last_error)();                        // GetLastError
  void (*set_last_error)(uint32_t code);               // SetLastError
  // text_write_stdout for a record whose caller owns the byte behind it: the
  // backend may lay the CR of a final LF there instead of copying the record.
  // The same writes, bytes and errors as text_write_stdout; the record and
  // the byte behind it are as they were when it returns. Null in a table that
  // does not offer it: text_write_stdout is used.
  bool (*text_write_stdout_record)(char* record, uint32_t len);
  // The bytes that the first `characters` characters of a file name take (the
  // whole name's bytes when it is shorter), as the platform's limits on names
  // count characters: on Windows UTF-16 characters of the ANSI name (a
  // double-byte character is one), on Linux bytes. Null in a table that does
  // not offer it: every byte is a character.
  uint32_t (*name_prefix_length)(const char* name, uint32_t characters);
  // True when both handles reach one regular file, whatever names opened
  // them (Linux: the same device and inode; Windows: the same volume serial
  // number and file index). False for anything else: two files, a device, a
  // pipe, or a handle that cannot be asked.
  bool (*same_file)(Handle a, Handle b);
};


// The table in force: the native backend by default.
const FileApi& files();
// Installs a replacement table (tests); nullptr restores the native backend.
void set_files(const FileApi* api);
// The native backend's table.
const FileApi& native_files();
// The table installed with set_files, or null while the native backend serves.
const FileApi* installed_files();

// Three entries of the native table, callable directly: a record statement
// calls them without going through the table while no table is installed, so
// that a build optimised across files inlines them. They are the table's
// text_write_stdout_record, read_file and set_file_pointer.
bool native_text_write_record(char* record, uint32_t len);
// native_text_write_record of a record of at least one byte whose only LF is
// its last, which the caller knows: the backend need not look for others.
bool native_text_write_line(char* record, uint32_t len);
bool native_read_file(Handle h, void* buf, uint32_t len, uint32_t* got);
bool native_set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position);

}  // namespace riroze::platform
