// TEMPORARY stand-in until the unit table is written.
#include "units/unit_block.h"
namespace riroze {
void preconnect_units() {}
// Every lookup fails with 41 and leaves *out unwritten, so test the result before reading it.
int find_unit(int32_t, int32_t, uint64_t*, UnitBlock**) { return 41; }
void release_unit(UnitBlock*) {}
void attach_file_node(UnitBlock*) {}
void detach_file_node(UnitBlock*) {}
int close_unit(UnitBlock*) { return 0; }
// Whatever cursor comes in, the first call already reports the walk's end, with no unit held.
int next_unit_at_exit(int32_t, UnitBlock** u, int32_t* c) { *u = nullptr; *c = -1; return 0; }
int release_unit_at_exit(UnitBlock*) { return 0; }
void reset_unit_locks() {}
const char* unit_display_name(const UnitBlock*) { return "\"Unknown\""; }
}
