// The formatted sequential output statement: takes its unit, connects it on
// first use, begins a record, places the items in it by the format's plan
// with A editing, one record per pass through the format, and completes each
// record so that it reaches the platform in one write.
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/formats/a_fields.h"
#include "units/connection/connection.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units/records/record_statements.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// Output goes to the record being begun: an input record that waits on the
// file's node, read ahead through another unit, is dropped (a character
// device keeps it: the reader has not seen it yet), and a record that waited
// for more (non-advancing output) ends with this statement.
void settle_file_node(UnitBlock* unit, FileNode* node) {
  if (node->has(NODE_INPUT_PENDING) && unit->connection.file_type != platform::FILE_KIND_CHAR) {
    node->set(NODE_INPUT_PENDING, false);
    unit->record.next_record = nullptr;
    unit->record.unread_count = 0;
    unit->record.read_ahead_present = false;
  }
  node->set(NODE_OUTPUT_PENDING, false);
}

// The body of output_statement, in the statement itself as well.
__attribute__((always_inline)) inline StatementResult write_body(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                                                 const uint64_t* item_block, const uint32_t* format) {
  begin_statement(unit, flags, false);
  // A unit whose records go straight out is ready for output by its word.
  const UnitConnection& c = unit->connection;
  if (!(c.has(UNIT_STRAIGHT_OUT) && c.format_state != nullptr && flags_leave_nothing_out(flags)) &&
      !unit_ready_for(unit, flags, false)) [[unlikely]] {
    const StatementResult prepared = prepare_statement(unit, flags, false);
    if (prepared.condition != 0) return prepared;
  }
  const FormatPlan* plan = format_plan(unit, unit->connection.format_state, format);
  if (plan == nullptr) [[unlikely]] return statement_failed(DIAG_NO_MEMORY);

  int status = begin_record(unit);
  if (status != 0) [[unlikely]] return statement_failed(status);
  FileNode* const node = unit->connection.file_node;
  if (!unit->record.goes_straight_out && node_holds(node, node_bit(NODE_INPUT_PENDING) | node_bit(NODE_OUTPUT_PENDING))) [[unlikely]] {
    settle_file_node(unit, node);
  }

  const StatementResult transferred = run_format_plan(
      *plan, begin_items(items, item_block), kCheckedInWrite,
      [unit](const CharacterItem& item, int32_t width) { return put_a_field(unit, item, width); },
      [unit] {
        const int completed = complete_record(unit);
        return completed != 0 ? completed : begin_record(unit);
      });
  if (transferred.condition != 0) return transferred;
  status = complete_record(unit);
  return status == 0 ? statement_completed() : statement_failed(status);
}

}  // namespace

StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format) {
  return write_body(unit, flags, items, item_block, format);
}

namespace {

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

int32_t write_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format) {
  UnitBlock* const unit = hold_free_fixed_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement);
  if (unit == nullptr) [[unlikely]] return write_by_lookup(statement, unit_number, flags, items, item_block, format);
  const StatementResult result = write_body(unit, flags, items, item_block, format);
  if (result.condition == 0) [[likely]] return end_completed_statement(unit);
  return end_statement(unit, statement, result);
}

}  // namespace riroze
