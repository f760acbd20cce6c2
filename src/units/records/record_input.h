// Reading the next input record into the unit's buffer.
#pragma once

namespace riroze {

struct UnitBlock;

// Obtains the next input record and counts it: 0, or the condition of the
// read (a record of the end-of-file key alone gives 24 and is counted).
int get_record(UnitBlock* unit);

}  // namespace riroze
