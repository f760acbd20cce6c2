// The A editing of the formatted record statements, one field edit for each
// direction, and the one loop that runs a format's plan with either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/table/unit_block.h"

namespace riroze {

// Output: places a character item at the record's cur in an A field of
// `width` bytes (the item's length when negative), as
// place_a_field_seeing_lf places it. The record grows when the field does not
// fit (make_record_room, whose 66 is the result); its cur and high mark end
// behind the field. The record's lf_inside is set when the item brought an LF.
__attribute__((always_inline)) inline int put_a_field(UnitBlock* unit, const CharacterItem& item, int32_t width) {
  RecordCursor& record = unit->record;
  const uint64_t field = width < 0 ? item.length : static_cast<uint64_t>(width);
  if (record.record_limit < record.cur || field > static_cast<uint64_t>(record.record_limit - record.cur)) [[unlikely]] {
    const int status = make_record_room(unit, field);
    if (status != 0) return status;
  }
  if (place_a_field_seeing_lf(record.cur, item.address, item.length, field)) record.lf_inside = true;
  record.cur += field;
  if (record.cur > record.record_high) record.record_high = record.cur;
  return 0;
}

// A editing on input. The field is `width` characters of the record at cur
// (the item's length when the descriptor has none). A record that ends first
// is padded with blanks when the unit pads, fails with 67 when the statement
// asks for padding the unit does not give, and otherwise shortens the field.
// An item shorter than the field receives the field's rightmost characters,
// a longer one the whole field and blanks after it. cur moves by the
// characters taken from the record, never by padding.
__attribute__((always_inline)) inline int edit_a_input(UnitBlock* unit, const CharacterItem& item, int32_t width,
                                                      uint64_t flags) {
  uint64_t field = width < 0 ? item.length : static_cast<uint64_t>(width);
  const uint64_t available =
      unit->record.record_limit > unit->record.cur ? static_cast<uint64_t>(unit->record.record_limit - unit->record.cur) : 0;
  uint64_t taken = field;
  if (available < field) {
    taken = available;
    if (unit->connection.has(UNIT_PAD_ON)) {
      unit->record.pad_count += field - available;
    } else if (flag_set(flags, FLAG_PAD_SHORT_RECORDS)) {
      return DIAG_TOO_MUCH_DATA;
    } else {
      field = available;
    }
  }
  // Field positions [0, taken) come from the record, [taken, field) are blanks.
  const uint64_t first = item.length < field ? field - item.length : 0;
  uint64_t stored = 0;
  if (first < taken) {
    stored = taken - first;
    copy_few_bytes(item.address, unit->record.cur + first, static_cast<std::size_t>(stored));
  }
  blank_few_bytes(item.address + stored, static_cast<std::size_t>(item.length - stored));
  unit->record.cur += taken;
  return 0;
}

// The one A-edit loop of the record statements, in either direction: the
// steps of the format's plan, from its first. Each field of an A step takes
// the list's next item, which `field` edits (put_a_field, or edit_a_input
// with the statement's flags) with the step's width; the end of the list
// ends the statement there. At the format's end with items left,
// `next_record` moves to the next record (the output's completed and a new
// one begun, the input's next one read) and the plan goes on from its
// reversion point.
template <class Field, class NextRecord>
__attribute__((always_inline)) inline StatementResult run_format_plan(const FormatPlan& plan, ItemCursor cursor,
                                                                      const char* checked_in, Field field,
                                                                      NextRecord next_record) {
  const PlanStep* step = plan.steps;
  for (;;) {
    if (step->kind == STEP_A) [[likely]] {
      for (int32_t fields = step->repeat; fields > 0; --fields) {
        CharacterItem item;
        const int taken = take_item(&cursor, &item);
        if (taken != ITEM_TAKEN) [[unlikely]] {
          return taken == ITEM_LIST_END ? statement_completed() : statement_check_failed(checked_in, CHECK_ITEM_KIND);
        }
        const int status = field(item, step->width);
        if (status != 0) [[unlikely]] return statement_failed(status);
      }
      ++step;
    } else if (step->kind == STEP_END) {
      if (!items_left(cursor)) return statement_completed();
      if (!plan.data_edit) return statement_failed(DIAG_NO_DATA_EDIT);
      const int status = next_record();
      if (status != 0) return statement_failed(status);
      step = plan.steps + plan.reversion;
    } else if (step->kind == STEP_OTHER_EDIT) {
      return statement_check_failed(checked_in, CHECK_EDIT_OPERATION);
    } else {
      return statement_check_failed(kCheckedInFormat, step->check);
    }
  }
}

}  // namespace riroze
