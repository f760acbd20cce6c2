// The standard output and standard error streams of the platform library, in
// text mode: every LF written goes out as CR LF, so the bytes are the same on
// every platform. Also the small file appends of the diagnostic log.
#pragma once

#include <cstddef>

namespace riroze::platform {

// Buffered standard output stream (the processor gate's refusal). Flushed by
// `stdout_stream_flush` and by `exit_process`.
void stdout_stream_write(const char* data, std::size_t len);
void stdout_stream_flush();

// Unbuffered standard error stream (diagnostic reports). Results are ignored
// by the callers; partial writes are continued until all is written.
void stderr_stream_write(const char* data, std::size_t len);

// Closes the standard error stream and reopens it in append mode onto `path`;
// false when the file cannot be opened (the stream then keeps its old target).
bool stderr_stream_reopen_append(const char* path);

// Appends to a file, creating it when missing. The text form writes every LF as
// CR LF; the raw form writes the bytes with one write. False when the file
// cannot be opened.
bool append_file_text(const char* path, const char* data, std::size_t len);
bool append_file_raw(const char* path, const char* data, std::size_t len);

// One raw write of `len` bytes to the process's standard error handle, no
// conversion (the stack-overflow report).
void stderr_handle_write_raw(const char* data, std::size_t len);

}  // namespace riroze::platform
