// Building an output record in the unit's buffer and writing it.
#pragma once

#include <cstdint>

#include "units/unit_block.h"

namespace riroze {

// Room that an output record needs behind its last byte in the buffer: its
// terminator and a line feed after it.
inline constexpr uint64_t kTerminatorRoom = 4;

// A test of a connection's mode word: the word passes when, less `lowest`,
// it leaves no bit of `mask`.
struct ModeTest {
  uint32_t lowest;
  uint32_t mask;
};
constexpr bool mode_passes(uint32_t mode, ModeTest test) { return ((mode - test.lowest) & test.mask) == 0; }

// Records that their own terminator ends: STREAM_LF or STREAM_CRLF under LIST
// or NONE. Less the lowest of the four words, the allowed ones leave at most
// the bits that tell them apart; any other type or control leaves another
// bit of its field (a smaller one borrows through the field). `also_set` and
// `also_clear` are further bits that must be set and clear; the set ones sit
// just above the carriage control, the bits told from them right above, so
// that a borrow from them reaches a bit of the mask.
constexpr ModeTest records_end_themselves(uint32_t also_set, uint32_t also_clear) {
  static_assert(STREAM_CRLF - STREAM_LF == 2 && NONE - LIST == 1, "each choice is one bit of its field");
  constexpr uint32_t kChoices = (STREAM_CRLF - STREAM_LF) | (NONE - LIST) << 8;
  return ModeTest{mode_word(STREAM_LF, LIST, also_set),
                  (kRecordTypeField | kCarriageControlField | also_set | also_clear) & ~kChoices};
}

// A unit whose completed records go straight to the platform, one write each
// with its terminator: records that end themselves, not buffered, no file cut
// pending, nothing waiting in the buffer, and on the file's node no output
// record waiting, no line feed owed and no line left open. The completion of
// every record asks this; the plain write asks it with more (plain_write.h).
inline constexpr ModeTest kStraightOutMode =
    records_end_themselves(0, mode_bit(UNIT_BUFFERED) | mode_bit(UNIT_TRUNCATE_AFTER_WRITE));
inline constexpr uint8_t kNodeHoldsOutput =
    node_bit(NODE_OUTPUT_PENDING) | node_bit(NODE_LINE_FEED_OWED) | node_bit(NODE_LINE_OPEN);
inline bool records_go_straight_out(const UnitBlock* unit, ModeTest mode = kStraightOutMode,
                                    uint8_t node_marks = kNodeHoldsOutput) {
  const FileNode* const node = unit->connection.file_node;
  return mode_passes(unit->connection.mode, mode) && unit->record.pending_output == nullptr &&
         (node == nullptr || (node->marks.bits() & node_marks) == 0);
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
