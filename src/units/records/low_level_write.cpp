// The low-level write of a unit: keeps records of a buffered unit until its
// buffer is nearly full, splits long output at the block size, sends console
// output as text to the standard output's text-mode descriptor, and flushes.
#include "platform/files.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units/records/record_write.h"

namespace riroze {

bool write_console_text(const platform::FileApi& files, platform::Handle h, const char* data, uint32_t len,
                        uint32_t* put) {
  if (platform::write_text(console_sink(files), data, len, platform::kTextPiece, false, nullptr)) {
    *put = len;
    return true;
  }
  return platform::write_file_once(files, h, data, len, put);
}

bool write_console_record_elsewhere(const platform::FileApi& files, platform::Handle h, const char* data,
                                    uint32_t len) {
  uint32_t put = 0;
  if (!platform::write_file_once(files, h, data, len, &put)) return false;
  for (uint32_t done = put; done < len; done += put) {
    if (!write_console_text(files, h, data + done, len - done, &put)) return false;
  }
  return true;
}

namespace {

// Writes the output that waits in the buffer, from its start to
// pending_output: 1, or what write_failed gives.
int write_waiting_output(UnitBlock* unit) {
  if (!platform_write(unit, unit->record.buffer, static_cast<uint64_t>(unit->record.pending_output - unit->record.buffer))) {
    return write_failed(unit);
  }
  output_written(unit);
  return 1;
}

}  // namespace

__attribute__((noinline)) bool undo_partial_write(UnitBlock* unit, uint64_t counted, uint64_t taken) {
  if (taken == 0 || !unit->connection.has(UNIT_SEEKABLE) || unit->connection.has(UNIT_APPENDS)) return false;
  const platform::FileApi& files = platform::files();
  const uint32_t error = files.get_last_error();
  const platform::Handle handle = unit->connection.handle;
  if (files.set_file_pointer(handle, -static_cast<int64_t>(taken), platform::SEEK_FROM_CURRENT, nullptr)) {
    if (files.set_end_of_file(handle)) {
      unit->connection.bytes_written -= counted;
    } else {
      // A disk device, which cannot be cut, keeps the bytes and its position.
      (void)files.set_file_pointer(handle, static_cast<int64_t>(taken), platform::SEEK_FROM_CURRENT, nullptr);
    }
  }
  files.set_last_error(error);
  return false;
}

__attribute__((noinline)) int write_failed(UnitBlock* unit) {
  const bool no_output = unit->connection.device_code == kDeviceStandardOutput &&
                         platform::files().get_last_error() == platform::err::kInvalidHandleError;
  if (no_output || unit->record.pending_output != nullptr) output_written(unit);
  return no_output ? 0 : -1;
}

int write_bytes(UnitBlock* unit, const char* data, uint64_t len) {
  if (len == 0) {
    return unit->record.pending_output != nullptr ? write_waiting_output(unit) : 1;
  }
  // Nothing waits in the buffer and nothing is kept: the bytes go straight out.
  if (unit->record.pending_output == nullptr && !unit->connection.has(UNIT_BUFFERED)) return write_through(unit, data, len);

  if (unit->record.pending_output != nullptr && data != unit->record.pending_output) {
    const int written = write_waiting_output(unit);
    if (written != 1) return written;
  }

  const char* from = data;
  const char* end = data + len;
  if (unit->connection.has(UNIT_BUFFERED) && (data == unit->record.buffer || data == unit->record.pending_output)) {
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
