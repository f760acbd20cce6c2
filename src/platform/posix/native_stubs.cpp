// TEMPORARY stand-ins until the Linux backend is written.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "platform/process.h"
namespace riroze::platform {
namespace {
// Each thread has its own last error. Failing calls here overwrite it and successful ones leave it
// alone, so it means something only right after a failure.
thread_local uint32_t t_err = 0;
// The id's number itself becomes the handle, which read_file, write_file and close_handle cast
// straight to a descriptor.
Handle std_handle(StdHandleId w) { return static_cast<Handle>(w); }
FileType file_type(Handle) { return FILE_KIND_PIPE; }
Handle create_file(const char*, uint32_t, uint32_t, uint32_t) { t_err = 2; return kInvalidHandle; }
uint32_t full_path_name(const char*, uint32_t, char*) { return 0; }
// End of input is a success with *got set to 0; on failure *got is left untouched.
bool read_file(Handle h, void* b, uint32_t n, uint32_t* got) { ssize_t r = ::read((int)h, b, n); if (r < 0) { t_err = 30; return false; } *got = (uint32_t)r; return true; }
// One write call only: a pipe may take 100 of 300 bytes, which returns true with *put at 100.
bool write_file(Handle h, const void* b, uint32_t n, uint32_t* put) { ssize_t r = ::write((int)h, b, n); if (r < 0) { t_err = 29; return false; } *put = (uint32_t)r; return true; }
bool text_write_stdout(const void* b, uint32_t n) { uint32_t p; return write_file(1, b, n, &p); }
bool set_file_pointer(Handle, int64_t, uint32_t, int64_t*) { t_err = 132; return false; }
bool set_end_of_file(Handle) { return true; }
bool close_handle(Handle h) { return ::close((int)h) == 0; }
uint32_t get_last_error() { return t_err; }
void set_last_error(uint32_t c) { t_err = c; }
// Filled by position, so the order must follow the member order of FileApi.
const FileApi kNative = {std_handle, file_type, create_file, full_path_name, read_file, write_file, text_write_stdout, set_file_pointer, set_end_of_file, close_handle, get_last_error, set_last_error};
uint32_t tid() { return (uint32_t)gettid(); }
void sleep_ms(uint32_t ms) { usleep(ms * 1000); }
void* mutex_create() { return nullptr; }
void mutex_noop(void*) {}
// mutex_noop fills both last slots and ignores its argument, so the null from mutex_create is
// never dereferenced.
const ThreadApi kThreads = {tid, sleep_ms, mutex_create, mutex_noop, mutex_noop};
}
const FileApi& native_files() { return kNative; }
const ThreadApi& native_threads() { return kThreads; }
void CriticalSection::enter() {}
void CriticalSection::leave() {}
bool CriticalSection::try_enter() { return true; }
void stdout_stream_write(const char* d, std::size_t n) { fwrite(d, 1, n, stdout); }
void stdout_stream_flush() { fflush(stdout); }
void stderr_stream_write(const char* d, std::size_t n) { fwrite(d, 1, n, stderr); }
bool stderr_stream_reopen_append(const char*) { return false; }
bool append_file_text(const char*, const char*, std::size_t) { return false; }
bool append_file_raw(const char*, const char*, std::size_t) { return false; }
// Goes straight to descriptor 2, past the stderr stream's buffer. The negation uses the result,
// since a plain cast to void does not quiet GCC's unused-result warning.
void stderr_handle_write_raw(const char* d, std::size_t n) { (void)!::write(2, d, n); }
// _exit flushes no C streams, so text still buffered in stdout would be lost without the flush
// before it.
void exit_process(int s) { fflush(stdout); _exit(s); }
void abort_process() { _exit(3); }
void at_exit(void (*fn)()) { atexit(fn); }
bool debugger_present() { return false; }
void breakpoint_trap() {}
void set_error_mode_no_dialogs() {}
std::size_t system_error_text(uint32_t, char*, std::size_t) { return 0; }
bool windowed_image() { return false; }
}
