// The formatted sequential input statement: takes its unit, connects it on
// first use, obtains the next record and fills the items from it with A
// editing; whatever the statement does not consume of the record is skipped.
#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/a_fields.h"
#include "units/connection.h"
#include "units/format.h"
#include "units/items.h"
#include "units/plain_read.h"
#include "units/record_input.h"
#include "units/record_io.h"
#include "units/record_statements.h"
#include "units/unit_hold.h"
#include "units/unit_table.h"

namespace riroze {

namespace {

// Transfers the items under the format; the format's end with items left
// takes the next record (reversion).
StatementResult transfer_input(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                               const uint64_t* item_block) {
  FormatState* format = unit->connection.format_state;
  ItemCursor cursor = begin_items(items, item_block);
  if (next_format_item(unit) != 0) return statement_format_failed(unit);
  for (;;) {
    switch (format->operation) {
      case FORMAT_OP_A:
      case FORMAT_OP_A_WIDTH: {
        const int32_t width = format->operation == FORMAT_OP_A_WIDTH ? format->width : -1;
        const int end = take_a_fields<false>(unit, &cursor, &format->repeat, width, flags);
        if (end != 0) return a_fields_result(end, kCheckedInRead);
        break;
      }
      case FORMAT_OP_FORMAT_END: {
        if (!items_left(cursor)) return statement_completed();
        if (!format->data_edit_seen) return statement_failed(DIAG_NO_DATA_EDIT);
        const int status = get_record(unit);
        if (status != 0) return statement_failed(status);
        break;
      }
      default:
        return statement_check_failed(kCheckedInRead, CHECK_EDIT_OPERATION);
    }
    if (next_format_item(unit) != 0) return statement_format_failed(unit);
  }
}

}  // namespace

StatementResult transfer_input_a_shape(UnitBlock* unit, const AShape& shape, uint64_t flags, const uint8_t* items,
                                       const uint64_t* item_block) {
  FormatState* format = unit->connection.format_state;
  ItemCursor cursor = begin_items(items, item_block);
  const int32_t width = shape.operation == FORMAT_OP_A_WIDTH ? shape.width : -1;
  for (;;) {
    enter_a_shape(format, shape);
    const int end = take_a_fields<false>(unit, &cursor, &format->repeat, width, flags);
    if (end != 0) return a_fields_result(end, kCheckedInRead);
    end_a_shape(format);
    if (!items_left(cursor)) return statement_completed();
    const int status = get_record(unit);
    if (status != 0) return statement_failed(status);
  }
}

StatementResult transfer_input_interpreted(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                           const uint64_t* item_block) {
  return transfer_input(unit, flags, items, item_block);
}

namespace {

// A control event that reaches the process while the read waits (control-C
// at the prompt, or at a pipeline whose producer it ends as well) can make
// the read see the end of the input or fail. Whenever such an event has
// arrived and its handler ends the process, the event wins: this statement
// adds no report of its own, lets go of its unit and waits for that end. The
// end-of-file key (a record of the single byte 1A) is the user's own end.
void leave_to_control_event(UnitBlock* unit, int status) {
  if (status != DIAG_END_OF_FILE && status != DIAG_READ_ERROR) return;
  if (unit->record.record_limit == unit->record.cur + 1 && *unit->record.cur == '\x1a') return;
  if (!control_event_ends_process()) return;
  release_unit(unit);
  await_control_event_exit();
}

}  // namespace

int read_plain_record(UnitBlock* unit, uint64_t flags, const PlainRead& plan, const uint64_t* item_block) {
  begin_statement(unit, flags, true);
  const int status = get_record(unit);
  if (status != 0) {
    leave_to_control_event(unit, status);
    return status;
  }
  const int32_t width = plan.shape.operation == FORMAT_OP_A_WIDTH ? plan.shape.width : -1;
  ItemCursor cursor = begin_items(nullptr, item_block);
  int32_t fields = plan.items;
  return take_a_fields<true>(unit, &cursor, &fields, width, flags);
}

StatementResult input_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                const uint64_t* item_block, const uint32_t* format) {
  PlainRead plan;
  if (plain_read_of(unit, flags, items, item_block, format, &plan)) {
    const int status = read_plain_record(unit, flags, plan, item_block);
    return status == 0 ? statement_completed() : statement_failed(status);
  }
  return input_statement_general(unit, flags, items, item_block, format);
}

StatementResult input_statement_general(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                        const uint64_t* item_block, const uint32_t* format) {
  begin_statement(unit, flags, true);
  if (!unit->connection.has(UNIT_OPENED)) {
    unit->connection_flags = flags;
    const int status = connect_implicitly(unit, "SEQUENTIAL", "OLD", "FORMATTED");
    if (status != 0) return {status, DISPOSE_RESET_CONNECTION, nullptr, CHECK_NONE};
  }
  if (unit->connection.has(UNIT_UNFORMATTED)) return statement_failed(DIAG_UNFORMATTED);
  if (unit->connection.has(UNIT_DIRECT)) return statement_failed(DIAG_DIRECT);
  const InternalCheck left_out = left_out_statement_part(flags);
  if (left_out != CHECK_NONE) return statement_check_failed(kCheckedInRead, left_out);
  if (ensure_format_state(unit) != 0) return statement_failed(DIAG_NO_MEMORY);
  reset_format_state(unit->connection.format_state, format);
  AShape shape;
  const bool shaped = a_shape_of(format, &shape);

  if (unit->connection.file_node == nullptr || !unit->connection.file_node->has(NODE_INPUT_PENDING)) {
    const int status = get_record(unit);
    if (status != 0) {
      leave_to_control_event(unit, status);
      return statement_failed(status);
    }
  }
  // The rest of the record is skipped: the next statement starts at the read-ahead.
  return shaped ? transfer_input_a_shape(unit, shape, flags, items, item_block)
                : transfer_input(unit, flags, items, item_block);
}

int32_t read_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                  const uint8_t* items, const uint64_t* item_block,
                                  const uint32_t* format) {
  UnitBlock* unit = nullptr;
  const int found = take_statement_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_INPUT, statement, flags, &unit);
  if (found != 0) return found;
  const StatementResult result = input_statement(unit, flags, items, item_block, format);
  if (result.condition == 0) return end_completed_statement(unit);
  return end_statement(unit, statement, result);
}

}  // namespace riroze
