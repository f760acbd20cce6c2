// Output records in the unit's buffer: beginning one, appending bytes to it,
// growing its area when an item does not fit, and completing it with the
// terminator of its record type before it is handed to the low-level write.
#include <cstring>

#include "platform/files.h"
#include "units/records/record_buffer.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"

namespace riroze {

namespace {

constexpr uint64_t kGrowthStep = 512;

uint64_t growth_for(const UnitBlock* unit, uint64_t excess) {
  uint64_t n = kGrowthStep;
  if (excess > n) n = excess;
  if (unit->record.area_length / 8 > n) n = unit->record.area_length / 8;
  return n;
}

// Leaves input mode: a seekable handle gets back the read-ahead it gave us.
int drop_read_ahead(UnitBlock* unit) {
  if (unit->connection.has(UNIT_SEEKABLE) && unit->record.unread_count != 0) {
    if (!platform::files().set_file_pointer(unit->connection.handle, -static_cast<int64_t>(unit->record.unread_count),
                                            platform::SEEK_FROM_CURRENT, nullptr)) {
      return platform_error(unit, DIAG_WRITE_ERROR);
    }
    unit->connection.bytes_read -= unit->record.unread_count;
  }
  unit->record.next_record = nullptr;
  unit->record.unread_count = 0;
  unit->record.read_ahead_present = false;
  return 0;
}

// The buffer enlarged to `needed` bytes for a record that begins at `start`:
// where the record now begins, or null without memory.
__attribute__((noinline)) char* enlarge_for_record(UnitBlock* unit, char* start, uint64_t needed) {
  const uint64_t start_offset = static_cast<uint64_t>(start - unit->record.buffer);
  if (resize_buffer(unit, needed) != 0) return nullptr;
  return unit->record.buffer + start_offset;
}

__attribute__((noinline)) void blank_fixed_area(UnitBlock* unit) {
  std::memset(unit->record.cur, ' ', static_cast<std::size_t>(unit->record.record_limit - unit->record.cur));
}

}  // namespace

__attribute__((noinline)) int begin_record_by_type(UnitBlock* unit) {
  unit->record.goes_straight_out = false;
  FileNode* node = unit->connection.file_node;
  if (node != nullptr && node->has(NODE_OUTPUT_PENDING)) {
    unit->record.record_start = unit->record.cur;
    return 0;
  }
  if (unit->record.read_ahead_present) {
    const int status = drop_read_ahead(unit);
    if (status != 0) return status;
  }

  char* start = unit->record.pending_output != nullptr ? unit->record.pending_output : unit->record.buffer;
  uint64_t data_offset = 0;
  uint64_t limit_offset = unit->record.area_length;
  switch (unit->connection.record_type()) {
    case STREAM_LF:
    case STREAM_CR:
    case STREAM_CRLF:
      limit_offset -= 1;
      break;
    case STREAM:
    case FIXED:
      if (unit->connection.carriage_control() == LIST || unit->connection.carriage_control() == FIRST_CHARACTER) limit_offset -= 1;
      break;
    case VARIABLE:
      data_offset = 4;
      limit_offset -= 4;
      break;
    default:
      return DIAG_RECORD_TYPE;
  }
  if (unit->connection.carriage_control() == FIRST_CHARACTER) data_offset += 5;

  // A buffer smaller than the area (never after a connection) is enlarged
  // rather than written past.
  const uint64_t needed = static_cast<uint64_t>(start - unit->record.buffer) + limit_offset + kTerminatorRoom;
  if (needed > unit->record.buffer_capacity) {
    start = enlarge_for_record(unit, start, needed);
    if (start == nullptr) return DIAG_NO_MEMORY;
  }

  unit->record.cur = start + data_offset;
  unit->record.record_limit = start + limit_offset;
  unit->record.record_start = unit->record.cur;
  unit->record.record_high = unit->record.cur;
  // Only a FIXED record goes out to the end of its area, so only its area is
  // blanked in advance. Every other record ends at the furthest byte written,
  // and each edit writes every byte of its field, blanks included: blanks laid
  // there now would never be seen, and filling the whole area for every record
  // costs more than building it.
  if (unit->connection.record_type() == FIXED && unit->record.record_limit > unit->record.cur) blank_fixed_area(unit);
  return 0;
}

int grow_record(UnitBlock* unit, uint64_t extra) {
  const uint8_t type = unit->connection.record_type();
  if (!unit->connection.has(UNIT_RECL_DEFAULTED) || type == FIXED || type == SEGMENTED) {
    return DIAG_NO_MEMORY;
  }
  const uint64_t limit_offset = static_cast<uint64_t>(unit->record.record_limit - unit->record.buffer) + extra;
  if (limit_offset > unit->record.buffer_capacity) {
    if (resize_buffer(unit, unit->record.buffer_capacity + extra) != 0) return DIAG_NO_MEMORY;
  }
  // A record begun to go straight out keeps going so only with room for its
  // terminator behind the grown area; otherwise its record type ends it.
  if (limit_offset + kTerminatorRoom > unit->record.buffer_capacity) unit->record.goes_straight_out = false;
  char* blank_from = record_end(unit);
  if (unit->record.cur > blank_from) blank_from = unit->record.cur;
  unit->record.record_limit = unit->record.buffer + limit_offset;
  unit->record.area_length += extra;
  unit->connection.recl += extra;
  if (unit->connection.has(UNIT_FORMATTED) && unit->record.record_limit > blank_from) {
    std::memset(blank_from, ' ', static_cast<std::size_t>(unit->record.record_limit - blank_from));
  }
  return 0;
}

int make_record_room(UnitBlock* unit, uint64_t width) {
  const uint64_t room = unit->record.record_limit > unit->record.cur
                            ? static_cast<uint64_t>(unit->record.record_limit - unit->record.cur)
                            : 0;
  if (width <= room) return 0;
  return grow_record(unit, growth_for(unit, width - room)) == 0 ? 0 : DIAG_RECORD_OVERFLOW;
}

int append_record_bytes(UnitBlock* unit, const char* data, uint64_t len) {
  const int status = make_record_room(unit, len);
  if (status != 0) return status;
  std::memcpy(unit->record.cur, data, len);
  unit->record.lf_inside = true;  // not looked at here
  unit->record.cur += len;
  if (unit->record.cur > unit->record.record_high) unit->record.record_high = unit->record.cur;
  return 0;
}

__attribute__((noinline)) int complete_record_by_type(UnitBlock* unit) {
  unit->record.goes_straight_out = false;
  char* tail = record_end(unit);
  const uint64_t length = static_cast<uint64_t>(tail - unit->record.record_start);
  // The terminator goes behind the record's last byte: make sure it fits.
  if (unit->connection.record_type() != FIXED) {
    const uint64_t end_offset = static_cast<uint64_t>(unit->record.record_start - unit->record.buffer) + length;
    if (end_offset + kTerminatorRoom > unit->record.buffer_capacity &&
        resize_buffer(unit, unit->record.buffer_capacity + kGrowthStep) != 0 &&
        resize_buffer(unit, end_offset + kTerminatorRoom) != 0) {
      return DIAG_RECORD_OVERFLOW;
    }
  }

  FileNode* node = unit->connection.file_node;
  const bool prompt = node != nullptr && node->has(NODE_OUTPUT_PENDING) && unit->connection.organisation == 1;
  const bool open_line = prompt || unit->connection.carriage_control() == FIRST_CHARACTER;
  tail = unit->record.record_start + length;  // the buffer may have moved
  if (unit->connection.record_type() == FIXED) {
    tail = unit->record.record_limit;  // already blank up to the end of the area
  } else if (!open_line) {
    if (unit->connection.record_type() == STREAM_CRLF || unit->connection.record_type() == STREAM_CR) *tail++ = '\r';
    if (unit->connection.record_type() == STREAM_CRLF || unit->connection.record_type() == STREAM_LF) *tail++ = '\n';
  }

  if (unit->connection.carriage_control() == LIST) {
    if (node != nullptr && (node->has(NODE_LINE_FEED_OWED) || node->has(NODE_LINE_OPEN))) {
      if (write_bytes(unit, "\n", 1) < 0) return platform_error(unit, DIAG_WRITE_ERROR);
      node->set(NODE_LINE_FEED_OWED, false);
      node->set(NODE_LINE_OPEN, false);
    }
    if (!prompt && unit->connection.record_type() != STREAM_LF && unit->connection.record_type() != STREAM_CRLF) *tail++ = '\n';
  }
  const uint64_t total = static_cast<uint64_t>(tail - unit->record.record_start);

  if (write_bytes(unit, unit->record.record_start, total) < 0) return platform_error(unit, DIAG_WRITE_ERROR);
  if (unit->connection.has(UNIT_TRUNCATE_AFTER_WRITE)) {
    unit->connection.set(UNIT_TRUNCATE_AFTER_WRITE, false);
    if (!platform::files().set_end_of_file(unit->connection.handle)) return platform_error(unit, DIAG_WRITE_ERROR);
  }
  unit->connection.next_record_number += 1;
  return 0;
}

}  // namespace riroze
