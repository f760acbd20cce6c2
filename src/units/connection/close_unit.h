// The close of a unit: its waiting output written, its handle closed.
#pragma once

namespace riroze {

struct UnitBlock;

// 0 or a diagnostic number (28).
int close_unit(UnitBlock* unit);

}  // namespace riroze
