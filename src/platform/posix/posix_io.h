// Internal helpers of the Linux backend: the one place where errno becomes a
// Windows error code, and the low-level writers that every output path shares
// (continuing partial writes, and sending every LF as CR LF).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace riroze::platform::posix {

// The Windows error code for errno value `e`; `fallback` when there is no
// closer match (the caller knows best what kind of call failed).
uint32_t windows_error_from_errno(int e, uint32_t fallback);

// Records a failed call: maps `e`, remembers it behind the code (for
// system_error_text) and leaves the code as the thread's last error.
// Returns the code.
uint32_t record_failure(int e, uint32_t fallback);

// Same, when the backend itself has chosen the code for errno `e` (a missing
// directory rather than a missing file, a directory opened as a file, ...).
uint32_t record_code(uint32_t code, int e);

// The calling thread's last error (GetLastError and SetLastError).
uint32_t get_last_error();
void set_last_error(uint32_t code);

// The descriptor write used by every output path of the backend. Tests may
// replace it to force short writes and interruptions; nullptr restores write(2).
using RawWrite = ssize_t (*)(int fd, const void* data, std::size_t len);
void set_raw_write(RawWrite fn);

// Writes all `len` bytes, going on after a write that took only part of them
// and retrying a write interrupted before it wrote anything. False when a
// write fails; errno is then that write's error and `*written` (if given) the
// bytes that did go out.
bool write_all(int fd, const void* data, std::size_t len, std::size_t* written);

// Writes `len` bytes with every LF sent as CR LF, in as few writes as the
// converter's buffer allows. False when a write fails (errno kept).
bool write_crlf(int fd, const char* data, std::size_t len);

// Members of the native file table that live in files of their own.
Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition);
uint32_t full_path_name(const char* name, uint32_t size, char* out);

}  // namespace riroze::platform::posix
