// The formatted sequential output statement: takes its unit, connects it on
// first use, builds one record per pass through the format with A editing,
// and completes each record so that it reaches the platform in one write.
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/a_fields.h"
#include "units/connection.h"
#include "units/format.h"
#include "units/items.h"
#include "units/plain_write.h"
#include "units/record_io.h"
#include "units/record_output.h"
#include "units/record_statements.h"
#include "units/unit_hold.h"
#include "units/unit_table.h"

namespace riroze {

namespace {

// The record after a format's end with items left (reversion): the current
// one completed, the next one begun. 0, or the condition of either.
int next_output_record(UnitBlock* unit) {
  const int status = complete_record(unit);
  return status != 0 ? status : begin_record(unit);
}

// Transfers the items under the format. A data edit descriptor that meets the
// end of the list ends the transfer, so an empty list gives one empty record;
// the format's end with items left starts a new record (reversion).
StatementResult transfer_output(UnitBlock* unit, const uint8_t* items, const uint64_t* item_block) {
  FormatState* format = unit->connection.format_state;
  ItemCursor cursor = begin_items(items, item_block);
  if (next_format_item(unit) != 0) return statement_format_failed(unit);
  for (;;) {
    switch (format->operation) {
      case FORMAT_OP_A:
      case FORMAT_OP_A_WIDTH: {
        const int32_t width = format->operation == FORMAT_OP_A_WIDTH ? format->width : -1;
        const int end = put_a_fields<false>(unit, unit->record.cur, &cursor, &format->repeat, width, nullptr);
        if (end != 0) return a_fields_result(end, kCheckedInWrite);
        break;
      }
      case FORMAT_OP_FORMAT_END: {
        if (!items_left(cursor)) return statement_completed();
        if (!format->data_edit_seen) return statement_failed(DIAG_NO_DATA_EDIT);
        const int status = next_output_record(unit);
        if (status != 0) return statement_failed(status);
        break;
      }
      default:
        return statement_check_failed(kCheckedInWrite, CHECK_EDIT_OPERATION);
    }
    if (next_format_item(unit) != 0) return statement_format_failed(unit);
  }
}

}  // namespace

StatementResult transfer_output_a_shape(UnitBlock* unit, const AShape& shape, const uint8_t* items,
                                        const uint64_t* item_block) {
  FormatState* format = unit->connection.format_state;
  ItemCursor cursor = begin_items(items, item_block);
  const int32_t width = shape.operation == FORMAT_OP_A_WIDTH ? shape.width : -1;
  for (;;) {
    enter_a_shape(format, shape);
    const int end = put_a_fields<false>(unit, unit->record.cur, &cursor, &format->repeat, width, nullptr);
    if (end != 0) return a_fields_result(end, kCheckedInWrite);
    end_a_shape(format);
    if (!items_left(cursor)) return statement_completed();
    const int status = next_output_record(unit);
    if (status != 0) return statement_failed(status);
  }
}

StatementResult transfer_output_interpreted(UnitBlock* unit, const uint8_t* items, const uint64_t* item_block) {
  return transfer_output(unit, items, item_block);
}

StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format) {
  PlainWrite plan;
  if (plain_write_of(unit, flags, items, item_block, format, &plan)) {
    const int status = write_plain_record(unit, flags, plan, item_block);
    return status == 0 ? statement_completed() : statement_failed(status);
  }
  return output_statement_general(unit, flags, items, item_block, format);
}

StatementResult output_statement_general(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                         const uint64_t* item_block, const uint32_t* format) {
  begin_statement(unit, flags, false);
  if (!unit->connection.has(UNIT_OPENED)) {
    unit->connection_flags = flags;
    const int status = connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED");
    if (status != 0) return {status, DISPOSE_RESET_CONNECTION, nullptr, CHECK_NONE};
  }
  if (unit->connection.has(UNIT_READ_ONLY)) return statement_failed(DIAG_READONLY);
  if (unit->connection.has(UNIT_UNFORMATTED)) return statement_failed(DIAG_UNFORMATTED);
  if (unit->connection.has(UNIT_DIRECT)) return statement_failed(DIAG_DIRECT);
  const InternalCheck left_out = left_out_statement_part(flags);
  if (left_out != CHECK_NONE) return statement_check_failed(kCheckedInWrite, left_out);
  // Records under FIRST_CHARACTER carriage control would begin with control
  // bytes chosen by their first character; this layer does not make them.
  if (unit->connection.carriage_control() == FIRST_CHARACTER) {
    return statement_check_failed(kCheckedInWrite, CHECK_FIRST_CHARACTER_OUTPUT);
  }
  if (ensure_format_state(unit) != 0) return statement_failed(DIAG_NO_MEMORY);
  reset_format_state(unit->connection.format_state, format);
  AShape shape;
  const bool shaped = a_shape_of(format, &shape);

  int status = begin_record(unit);
  if (status != 0) return statement_failed(status);
  FileNode* node = unit->connection.file_node;
  if (node != nullptr) {
    if (node->has(NODE_INPUT_PENDING) && unit->connection.file_type != platform::FILE_KIND_CHAR) {
      node->set(NODE_INPUT_PENDING, false);
      unit->record.next_record = nullptr;
      unit->record.unread_count = 0;
      unit->record.read_ahead_present = false;
    }
    if (!flag_set(flags, FLAG_ADVANCE_SPECIFIER)) node->set(NODE_OUTPUT_PENDING, false);
  }

  const StatementResult transferred = shaped ? transfer_output_a_shape(unit, shape, items, item_block)
                                             : transfer_output(unit, items, item_block);
  if (transferred.condition != 0) return transferred;
  if (node == nullptr || !node->has(NODE_OUTPUT_PENDING)) {
    status = complete_record(unit);
    if (status != 0) return statement_failed(status);
  }
  return statement_completed();
}

namespace {

// A statement on a held unit that is not a plain write.
__attribute__((noinline)) int32_t write_on_held_unit(UnitBlock* unit, uint64_t* statement, uint64_t flags,
                                                     const uint8_t* items, const uint64_t* item_block,
                                                     const uint32_t* format) {
  return end_statement(unit, statement, output_statement_general(unit, flags, items, item_block, format));
}

// A statement whose unit needs the full lookup.
__attribute__((noinline)) int32_t write_by_lookup(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                                  const uint8_t* items, const uint64_t* item_block,
                                                  const uint32_t* format) {
  UnitBlock* unit = nullptr;
  const int found =
      look_up_statement_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement, flags, &unit);
  if (found != 0) return found;
  return end_statement(unit, statement, output_statement(unit, flags, items, item_block, format));
}

}  // namespace

// The common statement, a plain write on a free unit of the fixed slots, is
// carried out here; every other one leaves for a function of its own, so
// that this one keeps only what the common one needs.
int32_t write_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format) {
  UnitBlock* const unit = hold_free_fixed_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement);
  if (unit == nullptr) return write_by_lookup(statement, unit_number, flags, items, item_block, format);
  PlainWrite plan;
  if (!plain_write_of(unit, flags, items, item_block, format, &plan)) {
    return write_on_held_unit(unit, statement, flags, items, item_block, format);
  }
  const int status = write_plain_record(unit, flags, plan, item_block);
  if (status == 0) return end_completed_statement(unit);
  return end_statement(unit, statement, statement_failed(status));
}

}  // namespace riroze
