// The failure path of a record statement.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

// Returns what the statement returns: its status when the statement handles
// `condition` itself, otherwise after the report.
int32_t io_error_return(int32_t mode, int32_t condition, int32_t status, UnitBlock* unit);

}  // namespace riroze
