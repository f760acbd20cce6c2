// The unit's record buffer and the marks that tell whether the unit's handle
// is a standard one.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

// Gives the unit's buffer `new_capacity` bytes, keeping its content and moving
// every pointer into it. 0, or 41 when no memory is left (the buffer is then
// unchanged).
int resize_buffer(UnitBlock* unit, uint64_t new_capacity);

// Sets UNIT_CONSOLE_OUTPUT and UNIT_STANDARD_INPUT from the unit's handle and
// file type and the process's standard handles.
void note_standard_handle(UnitBlock* unit);

}  // namespace riroze
