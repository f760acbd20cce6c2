// The beginning and end shared by the record statements: the handler marks
// taken from the flags word, and the release of the unit or the hand-over of
// a failure to the error disposition.
#include "diagnostics/diagnostics.h"
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units/records/record_io.h"
#include "units/records/io_error_return.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

InternalCheck left_out_statement_part(uint64_t flags) {
  if (flag_set(flags, FLAG_RUN_TIME_FORMAT)) return CHECK_RUN_TIME_FORMAT;
  if (flag_set(flags, FLAG_ADVANCE_SPECIFIER)) return CHECK_ADVANCE_SPECIFIER;
  // The keywords would follow as further arguments, which this layer never reads.
  if (flag_set(flags, FLAG_KEYWORD_LIST)) return CHECK_KEYWORD_LIST;
  return CHECK_NONE;
}

StatementResult prepare_statement(UnitBlock* unit, uint64_t flags, bool input) {
  UnitConnection& c = unit->connection;
  if (!c.has(UNIT_OPENED)) {
    unit->connection_flags = flags;
    const int status = connect_implicitly(unit, "SEQUENTIAL", input ? "OLD" : "UNKNOWN", "FORMATTED");
    if (status != 0) return {status, DISPOSE_RESET_CONNECTION, nullptr, CHECK_NONE};
  }
  if (!input && c.has(UNIT_READ_ONLY)) return statement_failed(DIAG_READONLY);
  if (!c.has(UNIT_FORMATTED)) return statement_failed(DIAG_UNFORMATTED);
  if (c.access() == ACCESS_DIRECT) return statement_failed(DIAG_DIRECT);
  const char* const checked_in = input ? kCheckedInRead : kCheckedInWrite;
  const InternalCheck left_out = left_out_statement_part(flags);
  if (left_out != CHECK_NONE) return statement_check_failed(checked_in, left_out);
  // Records under FIRST_CHARACTER carriage control would begin with control
  // bytes chosen by their first character; this layer does not make them.
  if (!input && c.carriage_control() == FIRST_CHARACTER) {
    return statement_check_failed(checked_in, CHECK_FIRST_CHARACTER_OUTPUT);
  }
  if (ensure_format_state(unit) != 0) return statement_failed(DIAG_NO_MEMORY);
  return statement_completed();
}

int take_statement_unit(int32_t unit_number, int32_t kind, uint64_t* statement, uint64_t flags,
                        UnitBlock** unit) {
  // hold_free_fixed_unit never takes unit -5.
  *unit = hold_free_fixed_unit(unit_number, kind, statement);
  if (*unit != nullptr) return 0;
  return look_up_statement_unit(unit_number, kind, statement, flags, unit);
}

int look_up_statement_unit(int32_t unit_number, int32_t kind, uint64_t* statement, uint64_t flags,
                           UnitBlock** unit) {
  // Internal files are checked before the unit lookup, which would otherwise
  // enter a block for unit -5 and connect it to a file of that name.
  if (unit_number == kInternalFileUnit) {
    *unit = nullptr;
    report_internal_check(
        kind == STATEMENT_FORMATTED_SEQUENTIAL_INPUT ? kCheckedInRead : kCheckedInWrite,
        CHECK_INTERNAL_FILE);
    return DIAG_INTERNAL_CHECK;
  }
  const int found = find_unit(unit_number, kind, statement, unit);
  if (found != 0 && !flag_set(flags, FLAG_ERROR_HANDLER)) {
    issue_diagnostic(found, 2, unit_number, "unknown");
  }
  return found;
}

int32_t end_statement(UnitBlock* unit, uint64_t* statement, StatementResult result) {
  if (result.condition == 0) return end_completed_statement(unit);
  if (result.condition == DIAG_INTERNAL_CHECK && result.check_source != nullptr) {
    // Its text takes a source name and a check number, not a unit and a file name,
    // so it does not go through io_error_return.
    release_unit(unit);
    if (statement != nullptr) statement[1] = 0;
    report_internal_check(result.check_source, result.check);
    return DIAG_INTERNAL_CHECK;
  }
  const int32_t returned = io_error_return(result.mode, result.condition, result.condition, unit);
  if (statement != nullptr) statement[1] = 0;
  return returned;
}

}  // namespace riroze
