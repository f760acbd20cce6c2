// Reading the next input record into the unit's buffer.
#pragma once

namespace riroze {

struct UnitBlock;

int get_record(UnitBlock* unit);

}  // namespace riroze
