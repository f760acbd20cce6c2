// Building an output record in the unit's buffer and writing it.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

// Begins an output record at the end of waiting output (0, or 38 when leaving
// input mode fails).
int begin_record(UnitBlock* unit);
// Appends bytes to the current output record at cur, growing the area when
// needed (0, or 66 when the record cannot grow).
int append_record_bytes(UnitBlock* unit, const char* data, uint64_t len);
// Ends the current output record with its terminator, writes it and counts it
// (0, or 38 when the write fails, or 66 when there is no room for the
// terminator; a record that failed is not counted).
int complete_record(UnitBlock* unit);
// The same for every record, without the direct write of the common case
// that complete_record takes; kept for the tests that compare the two.
int complete_record_general(UnitBlock* unit);
int grow_record(UnitBlock* unit, uint64_t extra);

// 1 written or kept, 0 ignored failure, -1 failed (error still current)
// (low_level_write.cpp).
int write_bytes(UnitBlock* unit, const char* data, uint64_t len);
// (write_through, the bytes handed straight to the platform, is in
// record_write.h.)

}  // namespace riroze
