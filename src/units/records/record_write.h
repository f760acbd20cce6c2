// The platform write of a unit's output, whole records and other bytes.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/text_mode.h"
#include "runtime/diagnostic_numbers.h"
#include "units/records/record_io.h"

namespace riroze {

inline constexpr uint64_t kMaxPlatformTransfer = 0x7FFFFFFF;

// The failure of a platform write that took `taken` of its bytes, `counted`
// of them already added to the unit's byte count: a disk file that took part
// is cut back to where the write began, so that it never ends inside a
// record; a pipe, a device or a handle that appends (another writer's bytes
// may follow ours there) keeps what it took. The write's own error stays
// current whatever the cut meets. Always false (low_level_write.cpp).
bool undo_partial_write(UnitBlock* unit, uint64_t counted, uint64_t taken);

// The byte writer of a console's text: the table's text-mode descriptor.
__attribute__((always_inline)) inline bool write_console_bytes(void* files, const char* data, std::size_t len) {
  return static_cast<const platform::FileApi*>(files)->write_console(data, static_cast<uint32_t>(len));
}

inline platform::ByteSink console_sink(const platform::FileApi& files) {
  return {&write_console_bytes, const_cast<platform::FileApi*>(&files)};
}

// The text of a unit connected to a console: every LF as CR LF, to the
// standard output's text-mode descriptor. When that fails, the same bytes as
// they are go to the unit's own handle `h`, with write_file_once; its caller
// sends what that write leaves as text again. True when every byte went out
// (`*put` is then `len`), else false with the error current and `*put` what
// went out (low_level_write.cpp).
bool write_console_text(const platform::FileApi& files, platform::Handle h, const char* data, uint32_t len,
                        uint32_t* put);

// Hands `len` bytes to the platform, at most the unit's block size per call,
// each call continuing where the previous one stopped. A write that reports
// fewer bytes than asked is continued; one that takes nothing at all without
// an error is a failure (with a write-fault code), since repeating it could
// loop for ever. A console's bytes go out as text (write_console_text). True
// when everything went out; false with the platform's error current, after
// undo_partial_write.
__attribute__((always_inline)) inline bool platform_write(UnitBlock* unit, const char* data, uint64_t len) {
  const platform::FileApi& files = platform::files();
  const bool console = unit->connection.has(UNIT_CONSOLE_OUTPUT);
  const platform::Handle handle = unit->connection.handle;
  const char* const start = data;
  uint64_t limit = transfer_limit(unit);
  if (limit > kMaxPlatformTransfer) limit = kMaxPlatformTransfer;
  while (len > 0) {
    const uint32_t chunk = static_cast<uint32_t>(len < limit ? len : limit);
    uint32_t put = 0;
    const bool ok = console ? write_console_text(files, handle, data, chunk, &put)
                            : platform::write_file_once(files, handle, data, chunk, &put);
    if (!ok) {
      const uint64_t counted = static_cast<uint64_t>(data - start);
      return undo_partial_write(unit, counted, counted + put);
    }
    data += put;
    len -= put;
    unit->connection.bytes_written += put;
  }
  return true;
}

// Nothing waits in the buffer any more.
inline void output_written(UnitBlock* unit) {
  unit->record.pending_output = nullptr;
  unit->record.output_waiting = false;
  unit->record.record_limit = unit->record.buffer + unit->record.area_length;
}

// A failed write: -1, or 0 when it went to a standard output that does not
// exist (the record is dropped, as for a process without standard output).
// Either way output that waited in the buffer is dropped with it: the failure
// is reported once, and the close at exit does not write the same bytes
// again. A unit with nothing waiting keeps its record as begun
// (low_level_write.cpp).
int write_failed(UnitBlock* unit);

// What write_bytes does with bytes when nothing waits in the buffer and the
// unit is not buffered: hands them to the platform at once. 1 written, 0
// ignored failure, -1 failed (error still current).
__attribute__((always_inline)) inline int write_through(UnitBlock* unit, const char* data, uint64_t len) {
  if (!platform_write(unit, data, len)) return write_failed(unit);
  output_written(unit);
  return 1;
}

// What write_console_record does when the record did not go out as text:
// the record goes to the unit's handle `h`, and what that leaves as text
// again, with write_console_text (low_level_write.cpp).
bool write_console_record_elsewhere(const platform::FileApi& files, platform::Handle h, const char* data,
                                    uint32_t len);

// write_console_text of a record of at least one byte whose caller owns the
// byte behind it; `line` says that its only LF is its last byte. The record
// goes out as text with its own spare byte (write_text_record), rather than
// through a copy. True when every byte went out.
__attribute__((always_inline)) inline bool write_console_record(const platform::FileApi& files, platform::Handle h,
                                                                char* data, uint32_t len, bool line) {
  return platform::write_text_record(console_sink(files), data, len, line) ||
         write_console_record_elsewhere(files, h, data, len);
}

// write_through of a completed record whose caller owns the byte behind it;
// `line` says that its only LF is its last byte. A console's record that fits
// one platform call is one write_console_record. Every record that goes
// straight out passes here (complete_record).
__attribute__((always_inline)) inline int write_record_through(UnitBlock* unit, char* data, uint64_t len, bool line) {
  if (!unit->connection.has(UNIT_CONSOLE_OUTPUT) || len == 0 || len > transfer_limit(unit) || len > kMaxPlatformTransfer) {
    return write_through(unit, data, len);
  }
  if (!write_console_record(platform::files(), unit->connection.handle, data, static_cast<uint32_t>(len), line)) {
    return write_failed(unit);  // a console cannot be cut back
  }
  unit->connection.bytes_written += len;
  output_written(unit);
  return 1;
}

// Notes the platform's current error as the unit's last one, where the
// report and the error inquiry find it, and gives back `diagnostic`.
inline int platform_error(UnitBlock* unit, int diagnostic) {
  unit->connection.last_os_error = platform::files().get_last_error();
  return diagnostic;
}

}  // namespace riroze
