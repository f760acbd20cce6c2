// The failure path of a record statement.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

// Dispositions of a failing unit in io_error_return.
enum UnitDisposalMode : int32_t {
  DISPOSE_KEEP = 0,
  DISPOSE_RELEASE = 1,
  DISPOSE_RESET_CONNECTION = 2,
  DISPOSE_CLOSE = 3,
};

// Returns what the statement returns: its status when the statement handles
// `condition` itself, otherwise after the report.
int32_t io_error_return(int32_t mode, int32_t condition, int32_t status, UnitBlock* unit);

}  // namespace riroze
