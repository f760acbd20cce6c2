// TEMPORARY stand-in until record input is written.
#include "units/unit_block.h"
namespace riroze {
int32_t read_formatted_sequential(uint64_t*, int32_t, uint64_t, const uint8_t*, const uint64_t*, const uint32_t*) { return 0; }
int get_record(UnitBlock*) { return 24; }
}
