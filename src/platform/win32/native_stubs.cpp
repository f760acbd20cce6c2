// TEMPORARY stand-ins until the Windows backend is written.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "platform/process.h"
namespace riroze::platform {
namespace {
// Any id other than STD_INPUT and STD_OUTPUT selects the error handle.
Handle std_handle(StdHandleId w) { return (Handle)GetStdHandle(w == STD_INPUT ? STD_INPUT_HANDLE : w == STD_OUTPUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }
// The system's number is cast unchanged, so FileType's values have to agree with those GetFileType
// returns.
FileType file_type(Handle h) { return (FileType)GetFileType((HANDLE)h); }
Handle create_file(const char*, uint32_t, uint32_t, uint32_t) { SetLastError(2); return kInvalidHandle; }
uint32_t full_path_name(const char*, uint32_t, char*) { return 0; }
// The count passes through a DWORD, a distinct type from uint32_t here, and is stored even when
// the read fails. At the end of a disk file the call succeeds with a count of 0.
bool read_file(Handle h, void* b, uint32_t n, uint32_t* got) { DWORD g = 0; BOOL ok = ReadFile((HANDLE)h, b, n, &g, nullptr); *got = g; return ok; }
bool write_file(Handle h, const void* b, uint32_t n, uint32_t* put) { DWORD p = 0; BOOL ok = WriteFile((HANDLE)h, b, n, &p, nullptr); *put = p; return ok; }
bool text_write_stdout(const void* b, uint32_t n) { uint32_t p; return write_file(std_handle(STD_OUTPUT), b, n, &p); }
bool set_file_pointer(Handle, int64_t, uint32_t, int64_t*) { return false; }
bool set_end_of_file(Handle) { return true; }
bool close_handle(Handle h) { return CloseHandle((HANDLE)h); }
// The error code is kept per thread, and a later system call may replace it, so read it right
// after the failure.
uint32_t get_last_error() { return GetLastError(); }
void set_last_error(uint32_t c) { SetLastError(c); }
// Filled by position: the order here must follow the member order of FileApi.
const FileApi kNative = {std_handle, file_type, create_file, full_path_name, read_file, write_file, text_write_stdout, set_file_pointer, set_end_of_file, close_handle, get_last_error, set_last_error};
uint32_t tid() { return GetCurrentThreadId(); }
// 0 gives up the rest of the time slice; 0xFFFFFFFF (INFINITE) never returns.
void sleep_ms(uint32_t ms) { Sleep(ms); }
void* mutex_create() { return nullptr; }
void mutex_noop(void*) {}
const ThreadApi kThreads = {tid, sleep_ms, mutex_create, mutex_noop, mutex_noop};
}
const FileApi& native_files() { return kNative; }
const ThreadApi& native_threads() { return kThreads; }
void CriticalSection::enter() {}
void CriticalSection::leave() {}
bool CriticalSection::try_enter() { return true; }
// Goes through the C library's buffer, which write_file bypasses; flush before writing to the
// handle directly, or the output can appear out of order.
void stdout_stream_write(const char* d, std::size_t n) { fwrite(d, 1, n, stdout); }
void stdout_stream_flush() { fflush(stdout); }
void stderr_stream_write(const char* d, std::size_t n) { fwrite(d, 1, n, stderr); }
bool stderr_stream_reopen_append(const char*) { return false; }
bool append_file_text(const char*, const char*, std::size_t) { return false; }
bool append_file_raw(const char*, const char*, std::size_t) { return false; }
void stderr_handle_write_raw(const char* d, std::size_t n) { fwrite(d, 1, n, stderr); }
void exit_process(int s) { exit(s); }
// Unlike exit_process, this runs no at_exit functions and leaves buffered stream output unwritten.
void abort_process() { _exit(3); }
// Functions run in reverse order of registration.
void at_exit(void (*fn)()) { atexit(fn); }
bool debugger_present() { return IsDebuggerPresent(); }
void breakpoint_trap() {}
// Replaces the mode of the whole process, not just the calling thread's.
void set_error_mode_no_dialogs() { SetErrorMode(0x8003); }
std::size_t system_error_text(uint32_t, char*, std::size_t) { return 0; }
bool windowed_image() { return false; }
}
