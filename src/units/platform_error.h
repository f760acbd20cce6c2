// A platform call of a unit that failed: its error is kept in the unit, where
// the report and the error inquiry find it.
#pragma once

#include "platform/files.h"
#include "units/unit_block.h"

namespace riroze {

// Notes the platform's current error as the unit's last one and gives back
// `diagnostic`, the condition the caller reports for the failed call.
inline int platform_error(UnitBlock* unit, int diagnostic) {
  unit->connection.last_os_error = platform::files().get_last_error();
  return diagnostic;
}

}  // namespace riroze
