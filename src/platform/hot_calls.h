// The platform calls on the way of every record statement: a console's
// record, a read, a seek back, and the mutex of a unit's lock. This is the
// one place where the core asks whether a test has installed a table in
// place of the native backend; while none is, it calls the native backend
// directly, so that the build optimised across files inlines the backend
// into the statement.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/threads.h"

// On a native backend's definition of a hot call. The build optimised across
// files (LTO) inlines it into the record statements of other files, saving a
// call and the registers of a function of its own on every record. GCC warns
// that a function defined in one file "might not be inlinable" elsewhere
// (-Wattributes), which is true only without LTO; the warning is silenced
// from here to the end of the defining file, so such definitions come last.
#define RIROZE_INLINE_ACROSS_FILES _Pragma("GCC diagnostic ignored \"-Wattributes\"") __attribute__((always_inline))

namespace riroze::platform::hot {

// FileApi::write_console_record. An installed table counts in a variable of
// this call's own, whose address it is given: the caller's count, never
// handed out, stays in a register, or goes when the caller does not read it.
// Always inline, so that the form, a constant at each call, picks the
// backend's way there.
__attribute__((always_inline)) inline bool write_console_record(const Handle& h, char* record, uint32_t len,
                                                                uint32_t form, uint32_t* put) {
  const FileApi* const installed = installed_files();
  if (installed == nullptr) return native_write_console_record(h, record, len, form, put);
  uint32_t taken = 0;
  const bool written = installed->write_console_record(h, record, len, form, &taken);
  *put = taken;
  return written;
}

// FileApi::read_file.
inline bool read_file(Handle h, void* buf, uint32_t len, uint32_t* got) {
  const FileApi* const installed = installed_files();
  return installed == nullptr ? native_read_file(h, buf, len, got) : installed->read_file(h, buf, len, got);
}

// FileApi::set_file_pointer.
inline bool set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  const FileApi* const installed = installed_files();
  return installed == nullptr ? native_set_file_pointer(h, distance, method, new_position)
                              : installed->set_file_pointer(h, distance, method, new_position);
}

// ThreadApi::mutex_try_wait for the calling thread, whose id it leaves in
// *self for the release. A table without mutex_try_wait takes nothing.
inline bool try_take_mutex(void* mutex, uint32_t* self) {
  if (const ThreadApi* const installed = installed_threads()) {
    *self = installed->current_thread_id();
    return installed->mutex_try_wait != nullptr && installed->mutex_try_wait(mutex);
  }
  *self = native_thread_id();
  return native_mutex_try_wait(mutex, *self);
}

// ThreadApi::mutex_release of a mutex taken by thread `self`.
inline void release_mutex(void* mutex, uint32_t self) {
  if (const ThreadApi* const installed = installed_threads()) {
    installed->mutex_release(mutex);
  } else {
    native_mutex_release(mutex, self);
  }
}

}  // namespace riroze::platform::hot
