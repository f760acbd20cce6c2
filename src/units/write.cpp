// The formatted sequential output statement: takes its unit, connects it on
// first use, builds one record per pass through the format with A editing,
// and completes each record so that it reaches the platform in one write.
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/format.h"
#include "units/items.h"
#include "units/record_io.h"

namespace riroze {

namespace {

// A editing on output: the field is `width` bytes (the item's length when the
// descriptor has none); a field wider than the item gets blanks in front, a
// narrower one the item's first bytes. Bytes are copied as they are.
int edit_a_output(UnitBlock* unit, const CharacterItem& item, int32_t width) {
  const uint64_t field = width < 0 ? item.length : static_cast<uint64_t>(width);
  const int status = make_record_room(unit, field);
  if (status != 0) return status;
  uint64_t copied = item.length;
  if (field > item.length) {
    std::memset(unit->cur, ' ', static_cast<std::size_t>(field - item.length));
  } else {
    copied = field;
  }
  std::memcpy(unit->cur + (field - copied), item.address, static_cast<std::size_t>(copied));
  unit->cur += field;
  if (unit->cur > unit->record_high) unit->record_high = unit->cur;
  return 0;
}

// Transfers the items under the format. A data edit descriptor that meets the
// end of the list ends the transfer, so an empty list gives one empty record;
// the format's end with items left starts a new record (reversion).
StatementResult transfer_output(UnitBlock* unit, const uint8_t* items, const uint64_t* item_block) {
  FormatState* format = unit->format_state;
  ItemCursor cursor = begin_items(items, item_block);
  if (next_format_item(unit) != 0) return statement_format_failed(unit);
  for (;;) {
    switch (format->operation) {
      case FORMAT_OP_A:
      case FORMAT_OP_A_WIDTH: {
        CharacterItem item;
        const int taken = take_item(&cursor, &item);
        if (taken == ITEM_LIST_END) return statement_completed();
        if (taken != ITEM_TAKEN) return statement_check_failed(CHECKED_IN_WRITE, CHECK_ITEM_KIND);
        const int status =
            edit_a_output(unit, item, format->operation == FORMAT_OP_A_WIDTH ? format->width : -1);
        if (status != 0) return statement_failed(status);
        if (--format->repeat > 0) continue;
        break;
      }
      case FORMAT_OP_FORMAT_END: {
        if (!items_left(cursor)) return statement_completed();
        if (!format->data_edit_seen) return statement_failed(DIAG_NO_DATA_EDIT);
        int status = complete_record(unit);
        if (status != 0) return statement_failed(status);
        unit->next_record_number += 1;
        status = begin_record(unit);
        if (status != 0) return statement_failed(status);
        break;
      }
      default:
        return statement_check_failed(CHECKED_IN_WRITE, CHECK_EDIT_OPERATION);
    }
    if (next_format_item(unit) != 0) return statement_format_failed(unit);
  }
}

}  // namespace

StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format) {
  begin_statement(unit, flags, false);
  if (!unit->opened) {
    unit->connection_flags = flags;
    const int status = connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED");
    if (status != 0) return {status, DISPOSE_RESET_CONNECTION, nullptr, CHECK_NONE};
  }
  if (unit->read_only) return statement_failed(DIAG_READONLY);
  if (unit->unformatted) return statement_failed(DIAG_UNFORMATTED);
  if (unit->direct) return statement_failed(DIAG_DIRECT);
  const InternalCheck left_out = left_out_statement_part(flags);
  if (left_out != CHECK_NONE) return statement_check_failed(CHECKED_IN_WRITE, left_out);
  // Records under FIRST_CHARACTER carriage control would begin with control
  // bytes chosen by their first character; this layer does not make them.
  if (unit->carriage_control == FIRST_CHARACTER) {
    return statement_check_failed(CHECKED_IN_WRITE, CHECK_FIRST_CHARACTER_OUTPUT);
  }
  if (ensure_format_state(unit) != 0) return statement_failed(DIAG_NO_MEMORY);
  reset_format_state(unit->format_state, format);

  int status = begin_record(unit);
  if (status != 0) return statement_failed(status);
  FileNode* node = unit->file_node;
  if (node != nullptr) {
    if (node->input_pending && unit->file_type != platform::FILE_KIND_CHAR) {
      node->input_pending = false;
      unit->next_record = nullptr;
      unit->unread_count = 0;
      unit->read_ahead_present = false;
    }
    if (!flag_set(flags, FLAG_ADVANCE_SPECIFIER)) node->output_pending = false;
  }

  const StatementResult transferred = transfer_output(unit, items, item_block);
  if (transferred.condition != 0) return transferred;
  if (node == nullptr || !node->output_pending) {
    status = complete_record(unit);
    if (status != 0) return statement_failed(status);
    unit->next_record_number += 1;
  }
  return statement_completed();
}

int32_t write_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format) {
  UnitBlock* unit = nullptr;
  const int found = take_statement_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement, flags, &unit);
  if (found != 0) return found;
  return end_statement(unit, statement, output_statement(unit, flags, items, item_block, format));
}

}  // namespace riroze
