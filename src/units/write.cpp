// TEMPORARY stand-in until record output is written.
#include "units/unit_block.h"
namespace riroze {
int32_t write_formatted_sequential(uint64_t*, int32_t, uint64_t, const uint8_t*, const uint64_t*, const uint32_t*) { return 0; }
int begin_record(UnitBlock*) { return 0; }
int append_record_bytes(UnitBlock*, const char*, uint64_t) { return 0; }
int complete_record(UnitBlock*) { return 0; }
int write_bytes(UnitBlock*, const char*, uint64_t) { return 1; }
int grow_record(UnitBlock*, uint64_t) { return 41; }
}
