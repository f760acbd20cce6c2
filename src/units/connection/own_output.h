// Refusing a program's own output as its input: units 5 and 6 on one file.
#pragma once

namespace riroze {

struct UnitBlock;

// 0, or 14 when unit 5 or 6, its handle just taken or opened, reaches the
// regular file that the other of the two is already connected to.
int refuse_own_output(UnitBlock* unit);

}  // namespace riroze
