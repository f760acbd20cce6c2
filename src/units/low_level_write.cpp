// The low-level write of a unit: keeps records of a buffered unit until its
// buffer is nearly full, splits long output at the block size, sends console
// output through the text-mode stream of descriptor 1, and flushes.
#include <cstring>

#include "platform/files.h"
#include "units/record_io.h"
#include "units/record_output.h"

namespace riroze {

namespace {

constexpr uint64_t kMaxPlatformTransfer = 0x7FFFFFFF;

// Hands `len` bytes to the platform, at most the unit's block size per call,
// each call continuing where the previous one stopped. A write that reports
// fewer bytes than asked is continued; one that takes nothing at all without
// an error is a failure (with a write-fault code), since repeating it could
// loop for ever. True when everything went out; false with the platform's
// error current. Inline in its callers: it is on the way of every record.
__attribute__((always_inline)) inline bool platform_write(UnitBlock* unit, const char* data, uint64_t len) {
  const platform::FileApi& files = platform::files();
  const bool console = unit->connection.is_console_output;
  uint64_t limit = transfer_limit(unit);
  if (limit > kMaxPlatformTransfer) limit = kMaxPlatformTransfer;
  while (len > 0) {
    const uint32_t chunk = static_cast<uint32_t>(len < limit ? len : limit);
    uint32_t put = chunk;
    if (!console || !files.text_write_stdout(data, chunk)) {
      put = 0;
      if (!files.write_file(unit->connection.handle, data, chunk, &put)) return false;
      if (put == 0) {
        files.set_last_error(platform::err::kWriteFault);
        return false;
      }
    }
    data += put;
    len -= put;
    unit->connection.bytes_written += put;
  }
  return true;
}

// Nothing waits in the buffer any more.
void output_written(UnitBlock* unit) {
  unit->record.pending_output = nullptr;
  unit->record.output_waiting = false;
  unit->record.record_limit = unit->record.buffer + unit->record.area_length;
}

// A failed write: -1, or 0 when it went to a standard output that does not
// exist (the record is dropped, as for a process without standard output).
int write_failed(UnitBlock* unit) {
  if (unit->connection.device_code == kDeviceStandardOutput &&
      platform::files().get_last_error() == platform::err::kInvalidHandleError) {
    output_written(unit);
    return 0;
  }
  return -1;
}

int flush(UnitBlock* unit) {
  if (unit->record.output_waiting && unit->record.pending_output != nullptr) {
    if (!platform_write(unit, unit->record.buffer, static_cast<uint64_t>(unit->record.pending_output - unit->record.buffer))) {
      return write_failed(unit);
    }
    output_written(unit);
    return 1;
  }
  FileNode* node = unit->connection.file_node;
  if (node != nullptr && node->output_pending) {
    char* end = unit->record.record_high != nullptr ? unit->record.record_high : unit->record.cur;
    if (end > unit->record.record_start &&
        !platform_write(unit, unit->record.record_start, static_cast<uint64_t>(end - unit->record.record_start))) {
      return write_failed(unit);
    }
    unit->record.cur = unit->record.buffer;
    unit->record.record_start = unit->record.buffer;
    unit->record.record_high = unit->record.buffer;
    const uint64_t area = unit->record.area_length < unit->record.buffer_capacity ? unit->record.area_length : unit->record.buffer_capacity;
    std::memset(unit->record.buffer, ' ', static_cast<std::size_t>(area));
  }
  return 1;
}

}  // namespace

int write_through(UnitBlock* unit, const char* data, uint64_t len) {
  if (!platform_write(unit, data, len)) return write_failed(unit);
  output_written(unit);
  return 1;
}

int write_bytes(UnitBlock* unit, const char* data, uint64_t len) {
  if (len == 0) return flush(unit);
  // Nothing waits in the buffer and nothing is kept: the bytes go straight out.
  if (unit->record.pending_output == nullptr && !unit->connection.buffered) return write_through(unit, data, len);

  if (unit->record.pending_output != nullptr && data != unit->record.pending_output) {
    if (!platform_write(unit, unit->record.buffer, static_cast<uint64_t>(unit->record.pending_output - unit->record.buffer))) {
      return write_failed(unit);
    }
    output_written(unit);
  }

  const char* from = data;
  const char* end = data + len;
  if (unit->connection.buffered && (data == unit->record.buffer || data == unit->record.pending_output)) {
    const char* mark = unit->record.cur > end ? unit->record.cur : end;
    if (static_cast<uint64_t>(mark - unit->record.buffer) + 2 * unit->record.area_length <= unit->record.buffer_capacity) {
      unit->record.pending_output = const_cast<char*>(end);
      unit->record.output_waiting = true;
      unit->record.record_limit += unit->record.area_length;
      return 1;
    }
    from = unit->record.buffer;  // the output waiting in front goes out with these bytes
  }
  if (!platform_write(unit, from, static_cast<uint64_t>(end - from))) return write_failed(unit);
  output_written(unit);
  return 1;
}

}  // namespace riroze
