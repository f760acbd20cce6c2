// The handle of a unit named CON, which follows the direction of each
// statement.
#include "platform/files.h"
#include "units/connection/device_names.h"
#include "units/records/record_buffer.h"
#include "units/table/unit_block.h"
#include "units/table/unit_table.h"

namespace riroze {

void follow_statement_direction(UnitBlock* unit, int32_t kind) {
  const platform::FileApi& api = platform::files();
  if (kind == STATEMENT_FORMATTED_SEQUENTIAL_INPUT) {
    unit->connection.handle = api.std_handle(platform::STD_INPUT);
    unit->connection.device_code = kDeviceStandardInput;
  } else if (kind == STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT) {
    unit->connection.handle = api.std_handle(platform::STD_OUTPUT);
    unit->connection.device_code = kDeviceStandardOutput;
  }
  note_standard_handle(unit);
}

}  // namespace riroze
