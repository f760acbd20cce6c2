// Output records in the unit's buffer: beginning one, appending bytes to it,
// growing its area when an item does not fit, and completing it with the
// terminator of its record type before it is handed to the low-level write.
#include <cstring>

#include "platform/files.h"
#include "units/record_io.h"

namespace riroze {

namespace {

constexpr uint64_t GROWTH_STEP = 512;
// Room behind a record for its terminator and a line feed after it.
constexpr uint64_t TERMINATOR_ROOM = 4;

uint64_t growth_for(const UnitBlock* unit, uint64_t excess) {
  uint64_t n = GROWTH_STEP;
  if (excess > n) n = excess;
  if (unit->area_length / 8 > n) n = unit->area_length / 8;
  return n;
}

char* record_end(const UnitBlock* unit) {
  return unit->record_high != nullptr ? unit->record_high : unit->cur;
}

// Leaves input mode: a seekable handle gets back the read-ahead it gave us.
int drop_read_ahead(UnitBlock* unit) {
  if (unit->seekable && unit->unread_count != 0) {
    const platform::FileApi& files = platform::files();
    if (!files.set_file_pointer(unit->handle, -static_cast<int64_t>(unit->unread_count),
                                platform::SEEK_FROM_CURRENT, nullptr)) {
      unit->last_os_error = files.get_last_error();
      return DIAG_WRITE_ERROR;
    }
    unit->bytes_read -= unit->unread_count;
  }
  unit->next_record = nullptr;
  unit->unread_count = 0;
  unit->read_ahead_present = false;
  return 0;
}

}  // namespace

int begin_record(UnitBlock* unit) {
  FileNode* node = unit->file_node;
  if (node != nullptr && node->output_pending) {
    unit->record_start = unit->cur;
    return 0;
  }
  if (unit->read_ahead_present) {
    const int status = drop_read_ahead(unit);
    if (status != 0) return status;
  }

  char* start = unit->pending_output != nullptr ? unit->pending_output : unit->buffer;
  uint64_t data_offset = 0;
  uint64_t limit_offset = unit->area_length;
  switch (unit->record_type) {
    case STREAM_LF:
    case STREAM_CR:
    case STREAM_CRLF:
      limit_offset -= 1;
      break;
    case STREAM:
    case FIXED:
      if (unit->carriage_control == LIST || unit->carriage_control == FIRST_CHARACTER) limit_offset -= 1;
      break;
    case VARIABLE:
      data_offset = 4;
      limit_offset -= 4;
      break;
    default:
      return DIAG_RECORD_TYPE;
  }
  if (unit->carriage_control == FIRST_CHARACTER) data_offset += 5;

  // A buffer smaller than the area (never after a connection) is enlarged
  // rather than written past.
  const uint64_t needed = static_cast<uint64_t>(start - unit->buffer) + limit_offset + TERMINATOR_ROOM;
  if (needed > unit->buffer_capacity) {
    const uint64_t start_offset = static_cast<uint64_t>(start - unit->buffer);
    if (resize_buffer(unit, needed) != 0) return DIAG_NO_MEMORY;
    start = unit->buffer + start_offset;
  }

  unit->cur = start + data_offset;
  unit->record_limit = start + limit_offset;
  unit->record_start = unit->cur;
  unit->record_high = unit->cur;
  // Only a FIXED record goes out to the end of its area, so only its area is
  // blanked in advance. Every other record ends at the furthest byte written,
  // and each edit writes every byte of its field, blanks included: blanks laid
  // there now would never be seen, and filling the whole area for every record
  // costs more than building it.
  if (unit->record_type == FIXED && unit->record_limit > unit->cur) {
    std::memset(unit->cur, ' ', static_cast<std::size_t>(unit->record_limit - unit->cur));
  }
  return 0;
}

int grow_record(UnitBlock* unit, uint64_t extra) {
  if (!unit->recl_defaulted || unit->record_type == FIXED || unit->record_type == SEGMENTED) {
    return DIAG_NO_MEMORY;
  }
  const uint64_t limit_offset = static_cast<uint64_t>(unit->record_limit - unit->buffer) + extra;
  if (limit_offset > unit->buffer_capacity) {
    if (resize_buffer(unit, unit->buffer_capacity + extra) != 0) return DIAG_NO_MEMORY;
  }
  char* blank_from = record_end(unit);
  if (unit->cur > blank_from) blank_from = unit->cur;
  unit->record_limit = unit->buffer + limit_offset;
  unit->area_length += extra;
  unit->recl += extra;
  if (unit->formatted && unit->record_limit > blank_from) {
    std::memset(blank_from, ' ', static_cast<std::size_t>(unit->record_limit - blank_from));
  }
  return 0;
}

int make_record_room(UnitBlock* unit, uint64_t width) {
  const uint64_t room = unit->record_limit > unit->cur
                            ? static_cast<uint64_t>(unit->record_limit - unit->cur)
                            : 0;
  if (width <= room) return 0;
  return grow_record(unit, growth_for(unit, width - room)) == 0 ? 0 : DIAG_RECORD_OVERFLOW;
}

int append_record_bytes(UnitBlock* unit, const char* data, uint64_t len) {
  const int status = make_record_room(unit, len);
  if (status != 0) return status;
  std::memcpy(unit->cur, data, len);
  unit->cur += len;
  if (unit->cur > unit->record_high) unit->record_high = unit->cur;
  return 0;
}

int complete_record(UnitBlock* unit) {
  const uint64_t length = static_cast<uint64_t>(record_end(unit) - unit->record_start);

  // The terminator goes behind the record's last byte: make sure it fits.
  if (unit->record_type != FIXED) {
    const uint64_t end_offset = static_cast<uint64_t>(unit->record_start - unit->buffer) + length;
    if (end_offset + TERMINATOR_ROOM > unit->buffer_capacity &&
        resize_buffer(unit, unit->buffer_capacity + GROWTH_STEP) != 0 &&
        resize_buffer(unit, end_offset + TERMINATOR_ROOM) != 0) {
      return DIAG_RECORD_OVERFLOW;
    }
  }

  FileNode* node = unit->file_node;
  const bool prompt = node != nullptr && node->output_pending && unit->organisation == 1;
  const bool open_line = prompt || unit->carriage_control == FIRST_CHARACTER;
  char* tail = unit->record_start + length;
  if (unit->record_type == FIXED) {
    tail = unit->record_limit;  // already blank up to the end of the area
  } else if (!open_line) {
    if (unit->record_type == STREAM_CRLF || unit->record_type == STREAM_CR) *tail++ = '\r';
    if (unit->record_type == STREAM_CRLF || unit->record_type == STREAM_LF) *tail++ = '\n';
  }

  if (unit->carriage_control == LIST) {
    if (node != nullptr && (node->line_feed_owed || node->line_open)) {
      if (write_bytes(unit, "\n", 1) < 0) {
        unit->last_os_error = platform::files().get_last_error();
        return DIAG_WRITE_ERROR;
      }
      node->line_feed_owed = false;
      node->line_open = false;
    }
    if (!prompt && unit->record_type != STREAM_LF && unit->record_type != STREAM_CRLF) *tail++ = '\n';
  }
  const uint64_t total = static_cast<uint64_t>(tail - unit->record_start);

  if (write_bytes(unit, unit->record_start, total) < 0) {
    unit->last_os_error = platform::files().get_last_error();
    return DIAG_WRITE_ERROR;
  }
  if (unit->truncate_after_write) {
    unit->truncate_after_write = false;
    const platform::FileApi& files = platform::files();
    if (!files.set_end_of_file(unit->handle)) {
      unit->last_os_error = files.get_last_error();
      return DIAG_WRITE_ERROR;
    }
  }
  return 0;
}

}  // namespace riroze
