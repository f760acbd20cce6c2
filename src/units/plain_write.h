// The output statement of nearly every WRITE, in one pass: a few character
// items under an A format, making one record that fits the unit's area, on a
// stream unit whose completed records go straight to the platform. Whether a
// statement is one is decided before anything changes, so that every other
// statement runs the general output statement from its start; a plain one
// leaves the records, the conditions and the unit exactly as the general
// statement would, but for the contents of the format state, which nothing
// reads after a statement (format.h).
#pragma once

#include <cstdint>

#include "units/format.h"
#include "units/items.h"
#include "units/plain_statement.h"
#include "units/unit_block.h"

namespace riroze {

struct PlainWrite {
  AShape shape;
  int32_t items;  // character items, at most the A descriptor's repeat count
};

// The unit side: connected for formatted sequential output, records ended by
// their own terminator (LF or CR LF under LIST or NONE carriage control), no
// read-ahead to give back, nothing waiting in the buffer or on the file's
// node, not buffered, no file cut pending, and a buffer with room for the
// whole area and its terminator.
inline bool unit_takes_plain_write(const UnitBlock* unit) {
  const UnitConnection& c = unit->connection;
  const RecordCursor& r = unit->record;
  const uint64_t bytes = statement_bytes(c);
  const uint8_t type = static_cast<uint8_t>(bytes);
  const uint8_t control = static_cast<uint8_t>(bytes >> 8);
  // Opened, and neither read-only, unformatted, direct, buffered nor to be cut.
  if ((bytes >> 16) != 1) return false;
  if (type != STREAM_CRLF && type != STREAM_LF) return false;
  if (control != LIST && control != NONE) return false;
  if (c.format_state == nullptr || r.read_ahead_present || r.pending_output != nullptr) return false;
  return (c.file_node == nullptr || node_is_idle(*c.file_node)) && r.area_length != 0 &&
         r.area_length + 3 <= r.buffer_capacity;
}

// True, with *plan filled, when the statement is a plain write on `unit`.
inline bool plain_write_of(const UnitBlock* unit, uint64_t flags, const uint8_t* items, const uint64_t* item_block,
                           const uint32_t* format, PlainWrite* plan) {
  if (!flags_leave_nothing_out(flags) || !unit_takes_plain_write(unit) || !a_shape_of(format, &plan->shape)) {
    return false;
  }
  const uint64_t room = unit->record.area_length - 1;
  const bool fixed_width = plan->shape.operation == FORMAT_OP_A_WIDTH && plan->shape.width >= 0;
  int32_t count = 0;
  uint64_t length = 0;
  if (items != nullptr) {
    const uint8_t* entry = items;
    if (entry[0] == ITEM_CHARACTER && item_block == nullptr) return false;
    for (; entry[0] == ITEM_CHARACTER; entry += 2, ++count) {
      const uint64_t field = fixed_width ? static_cast<uint64_t>(plan->shape.width) : item_block[2 * count];
      if (field > room - length) return false;
      length += field;
    }
    // Another kind of item, or more items than one pass through the format takes.
    if (entry[0] != ITEM_END || count > plan->shape.repeat) return false;
  }
  plan->items = count;
  return true;
}

// Carries out a plain write on its held unit: 0, or 38 when the platform
// refused the record (its error noted in the unit, as the general statement
// leaves it).
int write_plain_record(UnitBlock* unit, uint64_t flags, const PlainWrite& plan, const uint64_t* item_block);

}  // namespace riroze
