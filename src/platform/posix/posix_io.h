// Internal helpers of the Linux backend: the one place where errno becomes a
// Windows error code, and the low-level write that every output path shares
// (continuing partial writes).
#pragma once

#include <sys/stat.h>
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

// True for the errors of a transfer that would block on a descriptor in
// non-blocking mode.
bool would_block(int e);

// Waits until descriptor `fd` can be read or written without blocking (or its
// other end has gone). False when the wait itself fails (errno kept; EINTR
// when a signal brought a control event that the calling thread is to take).
bool wait_until_ready(int fd, bool for_writing);

// Descriptor `fd` is a terminal that has hung up (its window closed): sends
// the process its own SIGHUP, the window-close event, unless SIGHUP is
// ignored. Called where a write failed with EIO or a read found the end.
void raise_close_event_if_hung_up(int fd);

// The standard descriptors as the process was started: true when descriptor
// `fd` (0, 1 or 2) was closed then, whatever holds its number now.
bool standard_descriptor_closed_at_start(int fd);
// True when descriptor `fd` (0, 1 or 2) was open at start and the run-time
// layer has not closed it since (forget_standard_descriptor): a valid
// handle, known without a system call.
bool standard_descriptor_known_open(int fd);
void forget_standard_descriptor(int fd);
// fstat for the kind of a descriptor and the file it reaches: st_mode, st_dev
// and st_ino (the other fields are 0 for descriptors 0 to 2, whose answer is
// asked once and kept until forget_standard_descriptor). 0, or -1 with errno.
int stat_descriptor(int fd, struct stat* st);
// Descriptor `fd` (0, 1 or 2) holds a file that the process put there on
// purpose (the error stream reopened onto a file): it is valid from now on.
void adopt_standard_descriptor(int fd);
// Moves a descriptor numbered 0, 1 or 2 to the lowest free number from 3 on
// (close-on-exec), closing the original; other values are returned as they
// are. -1 with errno when the move fails. Every file opened by name passes
// here: only the standard handles may use the standard numbers.
int keep_above_standard_descriptors(int fd);

// Named pipes opened for both directions (see named_pipes.cpp): a path-only
// descriptor whose direction the first transfer settles.
int open_pipe_undecided(const char* name);
bool pipe_direction_undecided(int fd);
// Opens the pipe that descriptor `fd` refers to again, with `direction`
// (O_RDONLY, O_WRONLY or O_RDWR); -1 with errno on failure.
int reopen_pipe(int fd, int direction);
// Opens the pipe for reading or writing in the path-only descriptor's place;
// waits for the other side as pipes do. False with errno on failure.
bool settle_pipe_direction(int fd, bool for_writing);
// Descriptor `fd` is being closed.
void forget_pipe(int fd);

// Message sockets (SOCK_SEQPACKET, SOCK_DGRAM) as standard descriptors (see
// message_sockets.cpp). `note_message_socket` asks once whether socket `fd`
// is one (file_type does, for every socket); `is_message_socket` is then one
// bit test; `read_message_socket` reads such a socket as ReadFile does,
// taking each message whole and handing it out over as many reads as it
// takes (a message of no bytes, and the socket's end, read as 0 bytes).
void note_message_socket(int fd);
bool is_message_socket(int fd);
bool read_message_socket(int fd, void* buf, uint32_t len, uint32_t* got);

// Leaves the sharing marks of an open of a regular file with `access` and
// `share` (CreateFileA's values) on descriptor `fd`. False, with no mark
// left, when another open refuses this access or holds an access that `share`
// refuses: a sharing violation.
bool claim_sharing(int fd, uint32_t access, uint32_t share);

// Members of the native file table that live in files of their own.
Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition);
uint32_t full_path_name(const char* name, uint32_t size, char* out);
uint32_t name_prefix_length(const char* name, uint32_t characters);
uint32_t display_name(const char* name, char* out, uint32_t size);
bool same_file(Handle a, Handle b);

}  // namespace riroze::platform::posix
