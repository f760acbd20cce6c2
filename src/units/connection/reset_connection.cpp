// Returning a unit whose connection failed to its unconnected state.
#include "units/connection/connection.h"
#include "units/table/unit_table.h"

namespace riroze {

// Releases the node, buffer, name and format state, closes a handle the unit
// opened itself (never a standard handle: the process still reports on them),
// and empties the connection. The unit number, the links and the lock stay;
// the caller releases the lock. A preconnected block is pending again.
void reset_unit_connection(UnitBlock* unit) {
  if (unit == nullptr) return;
  detach_file_node(unit);
  if (unit->connection.handle != platform::kInvalidHandle && !is_standard_handle(unit->connection.handle)) {
    platform::files().close_handle(unit->connection.handle);
  }
  free_unit_storage(unit);
  clear_connection_fields(unit);
}

}  // namespace riroze
