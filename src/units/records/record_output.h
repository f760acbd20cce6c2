// Building an output record in the unit's buffer and writing it.
#pragma once

#include <cstdint>

#include "units/table/unit_block.h"

namespace riroze {

// Room that an output record needs behind its last byte in the buffer: its
// terminator and a line feed after it.
inline constexpr uint64_t kTerminatorRoom = 4;

// The marks of a file node under which its units' records do not go
// straight out: an output record waiting, a line feed owed, a line left open.
inline constexpr uint8_t kNodeHoldsOutput =
    node_bit(NODE_OUTPUT_PENDING) | node_bit(NODE_LINE_FEED_OWED) | node_bit(NODE_LINE_OPEN);
inline bool node_holds(const FileNode* node, uint8_t marks) {
  return node != nullptr && (node->marks.bits() & marks) != 0;
}

// A unit whose completed records go straight to the platform, one write each
// with its terminator: its connection says so (UNIT_STRAIGHT_OUT, kept with
// the word), nothing waits in its buffer, and its file's node, which the
// units of one file share and change each under its own lock, holds no
// output. The completion of every record asks this; the plain write asks it
// with more (plain_write.h).
inline bool records_go_straight_out(const UnitBlock* unit) {
  return unit->connection.has(UNIT_STRAIGHT_OUT) && unit->record.pending_output == nullptr &&
         !node_holds(unit->connection.file_node, kNodeHoldsOutput);
}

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

}  // namespace riroze
