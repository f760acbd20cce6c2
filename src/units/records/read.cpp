// The formatted sequential input statement: takes its unit, connects it on
// first use, obtains the next record and fills the items from it with A
// editing; whatever the statement does not consume of the record is skipped.
#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/formats/a_fields.h"
#include "units/connection/connection.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_input.h"
#include "units/records/record_io.h"
#include "units/records/record_statements.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// A control event that reaches the process while the read waits (control-C
// at the prompt, or at a pipeline whose producer it ends as well) can make
// the read see the end of the input or fail. Whenever such an event has
// arrived and its handler ends the process, the event wins: this statement
// adds no report of its own, lets go of its unit and waits for that end. So
// it does over a record of the single byte 1A (the end-of-file key), which
// the end of the input may complete after the event.
void leave_to_control_event(UnitBlock* unit, int status) {
  if (status != DIAG_END_OF_FILE && status != DIAG_READ_ERROR) return;
  if (!control_event_ends_process()) return;
  release_unit(unit);
  await_control_event_exit();
}


// The body of input_statement, in the statement itself as well.
__attribute__((always_inline)) inline StatementResult read_body(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                                                const uint64_t* item_block, const uint32_t* format) {
  begin_statement(unit, flags, true);
  if (!unit_ready_for(unit, flags, true)) [[unlikely]] {
    const StatementResult prepared = prepare_statement(unit, flags, true);
    if (prepared.condition != 0) [[unlikely]] return prepared;
  }
  const FormatPlan* plan = format_plan(unit, unit->connection.format_state, format);
  if (plan == nullptr) [[unlikely]] return statement_failed(DIAG_NO_MEMORY);

  // An input record that waits on the file's node, read ahead through another
  // unit, is this statement's record.
  if (unit->connection.file_node == nullptr || !unit->connection.file_node->has(NODE_INPUT_PENDING)) {
    const int status = get_record(unit);
    if (status != 0) [[unlikely]] {
      leave_to_control_event(unit, status);
      return statement_failed(status);
    }
  }
  // The rest of the record is skipped: the next statement starts at the read-ahead.
  return run_format_plan(
      *plan, begin_items(items, item_block), kCheckedInRead,
      [unit, flags](const CharacterItem& item, int32_t width) { return edit_a_input(unit, item, width, flags); },
      [unit] { return get_record(unit); });
}

}  // namespace

StatementResult input_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                const uint64_t* item_block, const uint32_t* format) {
  return read_body(unit, flags, items, item_block, format);
}

int32_t read_formatted_sequential(uint64_t* statement, int32_t unit_number, uint64_t flags,
                                  const uint8_t* items, const uint64_t* item_block,
                                  const uint32_t* format) {
  UnitBlock* unit = nullptr;
  const int found = take_statement_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_INPUT, statement, flags, &unit);
  if (found != 0) return found;
  const StatementResult result = input_statement(unit, flags, items, item_block, format);
  if (result.condition == 0) [[likely]] return end_completed_statement(unit);
  return end_statement(unit, statement, result);
}

}  // namespace riroze
