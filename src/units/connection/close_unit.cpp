// Closing a unit: its waiting output is written, a handle of its own is
// closed, unread standard input is given back, and what the unit owns is
// freed. Also the undoing of a connection that failed.
#include "runtime/diagnostic_numbers.h"
#include "units/connection/close_unit.h"
#include "units/connection/connection.h"
#include "units/records/record_output.h"
#include "units/records/record_write.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// A handle that the unit opened itself, which it closes: never a standard
// handle, on which the process still reports.
bool holds_own_handle(const UnitBlock* unit) {
  return unit->connection.handle != platform::kInvalidHandle && !is_standard_handle(unit->connection.handle);
}

}  // namespace

// 0, or 28 with the platform's error kept in last_os_error. Standard handles
// stay open. Unread bytes of a standard input go back only on a disk file:
// a console or a pipe cannot move its position, and their read-ahead is simply
// dropped (a move there would fail and turn every type-ahead into a report).
int close_unit(UnitBlock* unit) {
  const platform::FileApi& api = platform::files();
  int result = 0;
  if (holds_own_handle(unit)) {
    if (unit->connection.has(UNIT_OPENED) && write_bytes(unit, nullptr, 0) < 0) {
      result = platform_error(unit, DIAG_CLOSE_ERROR);
    }
    if (!api.close_handle(unit->connection.handle)) {
      result = platform_error(unit, DIAG_CLOSE_ERROR);
    }
    unit->connection.handle = platform::kInvalidHandle;
  } else if (unit->record.unread_count != 0 && unit->connection.handle == api.std_handle(platform::STD_INPUT)) {
    if (unit->connection.has(UNIT_SEEKABLE)) {
      int64_t position = 0;
      if (!api.set_file_pointer(unit->connection.handle, -static_cast<int64_t>(unit->record.unread_count),
                                platform::SEEK_FROM_CURRENT, &position)) {
        result = platform_error(unit, DIAG_CLOSE_ERROR);
      }
    }
    if (result == 0) {
      unit->record.unread_count = 0;
      unit->record.next_record = nullptr;
      unit->record.read_ahead_present = false;
    }
  }

  detach_file_node(unit);
  free_unit_storage(unit);
  unit->connection.set(UNIT_OPENED, false);
  return result;
}

// Releases the node, buffer, name and format state, closes a handle of the
// unit's own and empties the connection. The unit number, the links and the
// lock stay; the caller releases the lock. A preconnected block is pending
// again.
void reset_unit_connection(UnitBlock* unit) {
  if (unit == nullptr) return;
  detach_file_node(unit);
  if (holds_own_handle(unit)) platform::files().close_handle(unit->connection.handle);
  free_unit_storage(unit);
  clear_connection_fields(unit);
}

}  // namespace riroze
