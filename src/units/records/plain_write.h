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

#include "units/formats/a_fields.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units/records/record_write.h"
#include "units/table/unit_block.h"

namespace riroze {

// Of the connection's word: records that go straight out, opened for
// formatted sequential access and not read-only; on the node no input
// record waiting either.
inline constexpr uint64_t kPlainWriteTested = mode_bit(UNIT_STRAIGHT_OUT) | mode_bit(UNIT_OPENED) |
                                              mode_bit(UNIT_FORMATTED) | mode_bit(UNIT_READ_ONLY) | kAccessField;
inline constexpr uint64_t kPlainWriteWanted = mode_bit(UNIT_STRAIGHT_OUT) | mode_bit(UNIT_OPENED) |
                                              mode_bit(UNIT_FORMATTED) | uint64_t{ACCESS_SEQUENTIAL} << kAccessShift;

// The unit side: connected for formatted sequential output, records ended by
// their own terminator (LF or CR LF under LIST or NONE carriage control), no
// read-ahead to give back, nothing waiting in the buffer or on the file's
// node, not buffered, no file cut pending, and a buffer with room for the
// whole area and its terminator.
inline bool unit_takes_plain_write(const UnitBlock* unit) {
  const UnitConnection& c = unit->connection;
  const RecordCursor& r = unit->record;
  if ((c.mode & kPlainWriteTested) != kPlainWriteWanted) return false;
  if (r.pending_output != nullptr || node_holds(c.file_node, kNodeHoldsOutput | node_bit(NODE_INPUT_PENDING))) {
    return false;
  }
  if (c.format_state == nullptr || r.read_ahead_present) return false;
  // The items fit the area less one byte, which leaves kTerminatorRoom behind them.
  return r.area_length != 0 && (r.area_length - 1) + kTerminatorRoom <= r.buffer_capacity;
}

// True, with *plan filled, when the statement is a plain write on `unit`.
__attribute__((always_inline)) inline bool plain_write_of(const UnitBlock* unit, uint64_t flags, const uint8_t* items, const uint64_t* item_block,
                           const uint32_t* format, PlainPlan* plan) {
  if (!flags_leave_nothing_out(flags) || !unit_takes_plain_write(unit) || !a_shape_of(format, &plan->shape)) {
    return false;
  }
  const uint64_t room = unit->record.area_length - 1;
  const bool fixed_width = plan->shape.operation == FORMAT_OP_A_WIDTH && plan->shape.width >= 0;
  int32_t count = 0;
  uint64_t length = 0;
  if (items != nullptr) {
    const uint8_t* entry = items;
    if (entry[0] == ITEM_CHARACTER) {
      if (item_block == nullptr) return false;
      do {
        const uint64_t field = fixed_width ? static_cast<uint64_t>(plan->shape.width) : item_block[2 * count];
        if (field > room - length) return false;
        length += field;
        entry += 2;
        ++count;
      } while (entry[0] == ITEM_CHARACTER);
    }
    // Another kind of item, or more items than one pass through the format takes.
    if (entry[0] != ITEM_END || count > plan->shape.repeat) return false;
  }
  plan->items = count;
  return true;
}

// Carries out a plain write on its held unit: 0, or 38 when the platform
// refused the record (its error noted in the unit, as the general statement
// leaves it). The steps of the general output statement that such a
// statement takes, without the tests whose outcome its plan already knows.
__attribute__((always_inline)) inline int write_plain_record(UnitBlock* unit, uint64_t flags,
                                                           const PlainPlan& plan, const uint64_t* item_block) {
  begin_statement(unit, flags, false);

  // The record begins at the buffer's start; the plan made sure the items
  // fit the area less the terminator's byte.
  RecordCursor& record = unit->record;
  char* const start = record.buffer;
  record.record_start = start;
  const int32_t width = plan.shape.operation == FORMAT_OP_A_WIDTH ? plan.shape.width : -1;
  ItemCursor cursor = begin_items(nullptr, item_block);
  int32_t fields = plan.items;
  bool lf_inside = false;
  (void)put_a_fields<true>(unit, start, &cursor, &fields, width, &lf_inside);

  // The buffer holds the whole area and kTerminatorRoom - 1 bytes more, so a
  // byte behind the terminator is the record's to use. The terminator ends in the
  // record's only LF unless an item brought one.
  const int status = send_record(unit, start, record.cur, !lf_inside);
  // The record's limit as begun, which a record that went out leaves at the
  // area's end.
  if (status != 0) record.record_limit = start + record.area_length - 1;
  return status;
}

}  // namespace riroze
