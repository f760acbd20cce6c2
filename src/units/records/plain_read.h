// The input statement of nearly every READ, in one pass: a few character
// items under an A format, filled from one record, on a unit connected for
// formatted input. Whether a statement is one is decided before anything
// changes, so that every other statement runs the general input statement
// from its start; a plain one leaves the items, the conditions and the unit
// exactly as the general statement would, but for the contents of the format
// state, which nothing reads after a statement (format.h).
#pragma once

#include <cstdint>

#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/table/unit_block.h"

namespace riroze {

// The unit side: opened for formatted sequential access, with its format
// state, and no input record already waiting on the file's node (the
// statement would then not read one).
inline bool unit_takes_plain_read(const UnitBlock* unit) {
  const UnitConnection& c = unit->connection;
  constexpr uint64_t kTested = mode_bit(UNIT_OPENED) | mode_bit(UNIT_FORMATTED) | kAccessField;
  constexpr uint64_t kWanted =
      mode_bit(UNIT_OPENED) | mode_bit(UNIT_FORMATTED) | uint64_t{ACCESS_SEQUENTIAL} << kAccessShift;
  if ((c.mode & kTested) != kWanted || c.format_state == nullptr) return false;
  return c.file_node == nullptr || !c.file_node->has(NODE_INPUT_PENDING);
}

// True, with *plan filled, when the statement is a plain read on `unit`.
inline bool plain_read_of(const UnitBlock* unit, uint64_t flags, const uint8_t* items, const uint64_t* item_block,
                          const uint32_t* format, PlainPlan* plan) {
  if (!flags_leave_nothing_out(flags) || !unit_takes_plain_read(unit) || !a_shape_of(format, &plan->shape)) {
    return false;
  }
  int32_t count = 0;
  if (items != nullptr) {
    const uint8_t* entry = items;
    if (entry[0] == ITEM_CHARACTER && item_block == nullptr) return false;
    while (entry[0] == ITEM_CHARACTER) {
      entry += 2;
      ++count;
    }
    // Another kind of item, or more items than one pass through the format takes.
    if (entry[0] != ITEM_END || count > plan->shape.repeat) return false;
  }
  plan->items = count;
  return true;
}

// Carries out a plain read on its held unit: 0, or the condition of the
// record's read or of a field, as the general statement gives it.
int read_plain_record(UnitBlock* unit, uint64_t flags, const PlainPlan& plan, const uint64_t* item_block);

}  // namespace riroze
