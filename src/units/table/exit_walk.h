// The walk over every unit at exit, and the release of each unit after its
// close.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

// The exit-time walk: result 0 with *unit held (or null with *new_cursor -1
// at the end), 40, 152 or 2 (stall guard, or a cursor below -1).
int next_unit_at_exit(int32_t cursor, UnitBlock** unit, int32_t* new_cursor);
// The cursor of the walk moved past the fixed slots after `cursor` that are
// empty or hold a preconnected block that nothing has connected: such a block
// needs no close and no release.
int32_t cursor_past_untouched_blocks(int32_t cursor);
// Releases a unit after its close at exit: a preconnected block goes back to
// preconnection 1, any other block is freed. 0, or non-zero on failure.
int release_unit_at_exit(UnitBlock* unit);

}  // namespace riroze
