// io_error_return: the failure path of every record statement. A statement
// that handles the condition itself gets its status back; any other failure
// is reported, after the error stream has been brought to the start of a line
// and the system's text for a failed platform call has been written. A write
// that fails while a control event ends the process leaves the ending, and
// the only report, to the event.
#include "units/records/io_error_return.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/internal_checks.h"
#include "diagnostics/statement_report.h"
#include "platform/files.h"
#include "units/connection/close_unit.h"
#include "units/connection/connection.h"
#include "units/records/record_output.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// Names are at most 256 characters, shown in at most two bytes each (an ANSI
// code page); a longer one is cut in the report.
constexpr std::size_t kNameSize = 2 * kUnitNameMax + 1;

enum Branch { BRANCH_HANDLED_ERROR, BRANCH_HANDLED_END, BRANCH_HANDLED_EOR, BRANCH_REPORT };

bool one_of(int32_t value, std::initializer_list<int32_t> set) {
  for (int32_t v : set) {
    if (v == value) return true;
  }
  return false;
}

// The handler marks decide, in this order. End-of-file and end-of-record
// conditions never take the error branch, so that a statement with only an
// error handler still has them reported.
Branch choose_branch(const UnitBlock& unit, int32_t condition) {
  if ((unit.marks.error_handler &&
       !one_of(condition, {DIAG_END_OF_FILE, DIAG_END_OF_RECORD, DIAG_END_OF_FILE_NAMELIST,
                           DIAG_END_OF_RECORD_NONADVANCING})) ||
      (unit.marks.silent_conversion && condition == DIAG_OUTPUT_CONVERSION)) {
    return BRANCH_HANDLED_ERROR;
  }
  if (unit.marks.end_handler && one_of(condition, {DIAG_END_OF_FILE, DIAG_END_OF_FILE_LIST_DIRECTED,
                                             DIAG_END_OF_FILE_NAMELIST})) {
    return BRANCH_HANDLED_END;
  }
  if (unit.marks.eor_handler &&
      one_of(condition, {DIAG_END_OF_RECORD, DIAG_END_OF_RECORD_NONADVANCING})) {
    return BRANCH_HANDLED_EOR;
  }
  return BRANCH_REPORT;
}

// The unit's file name as the platform shows it, or the text of row 513
// between double quotes.
void copy_unit_name(const UnitBlock& unit, char (&name)[kNameSize]) {
  name[0] = '\0';
  if (unit.connection.file_name != nullptr) {
    (void)platform::files().display_name(unit.connection.file_name, name, kNameSize);
    return;
  }
  int32_t severity = 0;
  const char* unknown = "";
  (void)lookup_diagnostic(DIAG_UNKNOWN_NAME, &severity, &unknown);
  const std::size_t len = std::min(std::strlen(unknown), kNameSize - 3);
  name[0] = '"';
  std::memcpy(name + 1, unknown, len);
  name[len + 1] = '"';
  name[len + 2] = '\0';
}

// Examines one unit for a record left open on the standard error handle; ends
// that line with one LF. True when the unit had such a line.
bool end_open_line(UnitBlock* unit, platform::Handle error_handle) {
  FileNode* node = unit->connection.file_node;
  if (!unit->connection.has(UNIT_OPENED) || node == nullptr || !(node->has(NODE_LINE_FEED_OWED) || node->has(NODE_LINE_OPEN)) ||
      unit->connection.handle != error_handle) {
    return false;
  }
  if (write_bytes(unit, "\n", 1) < 0) {
    diag::write_system_error_line(platform::files().get_last_error());
  }
  node->set(NODE_LINE_FEED_OWED, false);
  node->set(NODE_LINE_OPEN, false);
  return true;
}

// Before a report: the first of units 6, -2, 0 and -1 whose output stopped in
// the middle of a line on the error handle gets that line ended. Units other
// than the failing one are held only while they are examined.
void start_error_line(UnitBlock* failing) {
  const platform::Handle error_handle = platform::files().std_handle(platform::STD_ERROR);
  for (const int32_t number : {6, -2, 0, -1}) {
    if (number == failing->unit_number) {
      if (end_open_line(failing, error_handle)) return;
      continue;
    }
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    if (find_unit(number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement, &unit) != 0) continue;
    const bool ended = end_open_line(unit, error_handle);
    release_unit(unit);
    if (ended) return;
  }
}

void dispose_unit(int32_t mode, UnitBlock* unit) {
  switch (mode) {
    case DISPOSE_KEEP:
      break;
    case DISPOSE_RELEASE:
      release_unit(unit);
      break;
    case DISPOSE_RESET_CONNECTION:
      reset_unit_connection(unit);
      release_unit(unit);
      break;
    case DISPOSE_CLOSE:
      (void)close_unit(unit);
      release_unit(unit);
      break;
    default:
      report_internal_check("io_error_return", CHECK_DISPOSAL_MODE);
      break;
  }
}

// A control event reaches every process of a pipeline: the reader after this
// one may end first (control-C), or the terminal hang up (its window
// closed), and the write fails while the event is on its way or being
// handled. Whenever such an event has arrived and its handler ends the
// process, the event wins, as over a read: the statement writes no
// system-error line and no report, disposes of its unit and waits for that
// end.
void leave_write_to_control_event(int32_t mode, int32_t condition, UnitBlock* unit) {
  if (condition != DIAG_WRITE_ERROR || !control_event_ends_process()) return;
  unit->connection.last_os_error = 0;
  dispose_unit(mode, unit);
  await_control_event_exit();
}

}  // namespace

int32_t io_error_return(int32_t mode, int32_t condition, int32_t status, UnitBlock* unit) {
  leave_write_to_control_event(mode, condition, unit);
  // The name is copied: disposing of the unit may free the unit's own copy.
  char name[kNameSize];
  copy_unit_name(*unit, name);
  const int32_t unit_number = unit->unit_number;
  char* message = unit->marks.message_variable;
  const std::size_t message_length = message != nullptr ? unit->marks.message_length : 0;

  const Branch branch = choose_branch(*unit, condition);
  if (branch != BRANCH_REPORT) {
    const int32_t text_number = branch == BRANCH_HANDLED_ERROR ? status : condition;
    if (message_length > 0) {
      diag::fill_blank_padded(message, message_length,
                              diagnostic_text(text_number, 2, unit_number, name));
    }
    unit->connection.last_os_error = 0;
    dispose_unit(mode, unit);
    if (branch == BRANCH_HANDLED_ERROR) return status;
    return branch == BRANCH_HANDLED_END ? -1 : -2;
  }

  start_error_line(unit);
  if (unit->connection.last_os_error != 0) {
    diag::write_system_error_line(unit->connection.last_os_error);
    unit->connection.last_os_error = 0;
  }
  diag::set_message_target(message, message_length);
  dispose_unit(mode, unit);
  issue_diagnostic(condition, 2, unit_number, name);
  diag::clear_message_target();
  return condition;
}

}  // namespace riroze
