// The A-edit loops of the formatted record statements, one for each
// direction, and the general statements' transfers that run them. The plain
// statements run them for the items their plan counted, without testing each
// item again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/table/unit_block.h"

namespace riroze {

// How an A-edit loop ended short of its repeat count without a condition of
// a field (which it gives back as it is): 0 when the count is used up.
enum AFieldsEnd : int { A_FIELDS_LIST_END = -1, A_FIELDS_OTHER_ITEM = -2 };

// The statement's result for a loop that did not use its repeat count up (an
// item of another kind fails `checked_in`'s check).
inline StatementResult a_fields_result(int end, const char* checked_in) {
  if (end == A_FIELDS_LIST_END) return statement_completed();
  if (end == A_FIELDS_OTHER_ITEM) return statement_check_failed(checked_in, CHECK_ITEM_KIND);
  return statement_failed(end);
}

// The next item for an A field: ITEM_TAKEN, ITEM_LIST_END or ITEM_UNSUPPORTED
// as take_item gives them. A planned list is one whose plan counted the
// character items the loop takes and found nothing else among them: its item
// is taken without a test, and only its words are walked.
template <bool kPlanned>
__attribute__((always_inline)) inline int next_a_item(ItemCursor* cursor, CharacterItem* item) {
  if (!kPlanned) return take_item(cursor, item);
  item->length = cursor->words[0];
  item->address = reinterpret_cast<char*>(static_cast<uintptr_t>(cursor->words[1]));
  cursor->words += 2;
  return ITEM_TAKEN;
}

// Output: places the list's character items from `cur` on, each in an A field
// of `width` bytes (the item's length when negative) as place_a_field does,
// for the *repeat fields still to come, counting *repeat down. The record's
// cur and high mark end behind the last field; `lf_inside`, when not null, is
// set when an item brought an LF. kPlanned: the plain write's plan counted
// the items and made sure their fields fit the area, so the room is not
// tested and the marks are set once. Otherwise the record grows as needed
// (make_record_room, whose 66 ends the loop).
template <bool kPlanned>
__attribute__((always_inline)) inline int put_a_fields(UnitBlock* unit, char* cur, ItemCursor* cursor,
                                                       int32_t* repeat, int32_t width, bool* lf_inside) {
  RecordCursor& record = unit->record;
  for (; *repeat > 0; --*repeat) {
    CharacterItem item;
    const int taken = next_a_item<kPlanned>(cursor, &item);
    if (taken != ITEM_TAKEN) return taken == ITEM_LIST_END ? A_FIELDS_LIST_END : A_FIELDS_OTHER_ITEM;
    const uint64_t field = width < 0 ? item.length : static_cast<uint64_t>(width);
    if (!kPlanned) {
      const int status = make_record_room(unit, field);
      if (status != 0) return status;
      cur = record.cur;  // the buffer may have moved
    }
    const bool lf = place_a_field_seeing_lf(cur, item.address, item.length, field);
    if (lf_inside != nullptr) *lf_inside |= lf;
    cur += field;
    if (!kPlanned) {
      record.cur = cur;
      if (cur > record.record_high) record.record_high = cur;
    }
  }
  if (kPlanned) {
    record.cur = cur;
    record.record_high = cur;
  }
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

// Input: fills the list's character items from the record at cur, each from
// an A field of `width` characters as edit_a_input takes it, one for each of
// the *repeat fields still to come; *repeat counts down as they are filled. A
// field's condition (67) ends the loop. kPlanned: the plain read's plan
// counted *repeat character items (next_a_item).
template <bool kPlanned>
__attribute__((always_inline)) inline int take_a_fields(UnitBlock* unit, ItemCursor* cursor, int32_t* repeat,
                                                        int32_t width, uint64_t flags) {
  for (; *repeat > 0; --*repeat) {
    CharacterItem item;
    const int taken = next_a_item<kPlanned>(cursor, &item);
    if (taken != ITEM_TAKEN) return taken == ITEM_LIST_END ? A_FIELDS_LIST_END : A_FIELDS_OTHER_ITEM;
    const int status = edit_a_input(unit, item, width, flags);
    if (status != 0) return status;
  }
  return 0;
}

// The transfer of a general statement's items, in either direction: `fields`
// runs one A descriptor's fields (put_a_fields or take_a_fields with the
// cursor, the repeat count and the width), and `next_record` moves to the
// next record when the format ends with items left (reversion). Under the
// format interpreter:
template <class Fields, class NextRecord>
StatementResult transfer_interpreted(UnitBlock* unit, ItemCursor cursor, const char* checked_in, Fields fields,
                                     NextRecord next_record) {
  FormatState* format = unit->connection.format_state;
  if (next_format_item(unit) != 0) return statement_format_failed(unit);
  for (;;) {
    switch (format->operation) {
      case FORMAT_OP_A:
      case FORMAT_OP_A_WIDTH: {
        const int end = fields(&cursor, &format->repeat, format->operation == FORMAT_OP_A_WIDTH ? format->width : -1);
        if (end != 0) return a_fields_result(end, checked_in);
        break;
      }
      case FORMAT_OP_FORMAT_END: {
        if (!items_left(cursor)) return statement_completed();
        if (!format->data_edit_seen) return statement_failed(DIAG_NO_DATA_EDIT);
        const int status = next_record();
        if (status != 0) return statement_failed(status);
        break;
      }
      default:
        return statement_check_failed(checked_in, CHECK_EDIT_OPERATION);
    }
    if (next_format_item(unit) != 0) return statement_format_failed(unit);
  }
}

// The same for a format of the A shape, without the interpreter.
template <class Fields, class NextRecord>
StatementResult transfer_a_shape(UnitBlock* unit, const AShape& shape, ItemCursor cursor, const char* checked_in,
                                 Fields fields, NextRecord next_record) {
  FormatState* format = unit->connection.format_state;
  const int32_t width = shape.operation == FORMAT_OP_A_WIDTH ? shape.width : -1;
  for (;;) {
    enter_a_shape(format, shape);
    const int end = fields(&cursor, &format->repeat, width);
    if (end != 0) return a_fields_result(end, checked_in);
    end_a_shape(format);
    if (!items_left(cursor)) return statement_completed();
    const int status = next_record();
    if (status != 0) return statement_failed(status);
  }
}

}  // namespace riroze
