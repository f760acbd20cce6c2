// The formatted sequential output statement: takes its unit, connects it on
// first use, builds one record per pass through the format with A editing,
// and completes each record so that it reaches the platform in one write.
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/formats/a_fields.h"
#include "units/connection/connection.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/plain_write.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units/records/record_statements.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// The record after a format's end with items left (reversion): the current
// one completed, the next one begun. 0, or the condition of either.
int next_output_record(UnitBlock* unit) {
  const int status = complete_record(unit);
  return status != 0 ? status : begin_record(unit);
}

// The A fields of one descriptor, in a record that grows as needed.
auto output_fields(UnitBlock* unit) {
  return [unit](ItemCursor* cursor, int32_t* repeat, int32_t width) {
    return put_a_fields<false>(unit, unit->record.cur, cursor, repeat, width, nullptr);
  };
}

}  // namespace

StatementResult transfer_output_a_shape(UnitBlock* unit, const AShape& shape, const uint8_t* items,
                                        const uint64_t* item_block) {
  return transfer_a_shape(unit, shape, begin_items(items, item_block), kCheckedInWrite, output_fields(unit),
                          [unit] { return next_output_record(unit); });
}

StatementResult transfer_output_interpreted(UnitBlock* unit, const uint8_t* items, const uint64_t* item_block) {
  return transfer_interpreted(unit, begin_items(items, item_block), kCheckedInWrite, output_fields(unit),
                              [unit] { return next_output_record(unit); });
}

StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format) {
  PlainPlan plan;
  if (plain_write_of(unit, flags, items, item_block, format, &plan)) {
    const int status = write_plain_record(unit, flags, plan, item_block);
    return status == 0 ? statement_completed() : statement_failed(status);
  }
  return output_statement_general(unit, flags, items, item_block, format);
}

StatementResult output_statement_general(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                         const uint64_t* item_block, const uint32_t* format) {
  AShape shape;
  bool shaped;
  const StatementResult started = start_general_statement(unit, flags, format, false, &shape, &shaped);
  if (started.condition != 0) return started;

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
                                             : transfer_output_interpreted(unit, items, item_block);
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
// carried out here; a unit that needs the full lookup or a statement that is
// not plain goes on in a function of its own.
int32_t write_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format) {
  UnitBlock* const unit = hold_free_fixed_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement);
  if (unit == nullptr) return write_by_lookup(statement, unit_number, flags, items, item_block, format);
  PlainPlan plan;
  if (!plain_write_of(unit, flags, items, item_block, format, &plan)) {
    return write_on_held_unit(unit, statement, flags, items, item_block, format);
  }
  const int status = write_plain_record(unit, flags, plan, item_block);
  if (status == 0) return end_completed_statement(unit);
  return end_statement(unit, statement, statement_failed(status));
}

}  // namespace riroze
