// Building an output record in the unit's buffer and writing it.
#pragma once

#include <cstdint>

#include "units/records/record_write.h"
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
// the word), nothing waits in its buffer or was read ahead into it, its
// file's node, which the units of one file share and change each under its
// own lock, holds no record and no line state, and its buffer holds the
// record's area with room for the terminator behind it.
inline bool records_go_straight_out(const UnitBlock* unit) {
  const RecordCursor& r = unit->record;
  return unit->connection.has(UNIT_STRAIGHT_OUT) && r.pending_output == nullptr && !r.read_ahead_present &&
         !node_holds(unit->connection.file_node, kNodeHoldsOutput | node_bit(NODE_INPUT_PENDING)) &&
         r.area_length != 0 && (r.area_length - 1) + kTerminatorRoom <= r.buffer_capacity;
}

// Where the current output record ends: its furthest byte written.
inline char* record_end(const UnitBlock* unit) {
  return unit->record.record_high != nullptr ? unit->record.record_high : unit->record.cur;
}

// Begins an output record at the end of waiting output (0, or 38 when leaving
// input mode fails, or 41 when the buffer cannot hold the record's area).
// The record of a unit whose records go straight out begins at the buffer's
// start, its area less the terminator's byte; any other record is laid out
// by its record type and carriage control (begin_record_by_type).
int begin_record_by_type(UnitBlock* unit);
__attribute__((always_inline)) inline int begin_record(UnitBlock* unit) {
  if (!records_go_straight_out(unit)) [[unlikely]] return begin_record_by_type(unit);
  RecordCursor& r = unit->record;
  r.cur = r.record_start = r.record_high = r.buffer;
  r.record_limit = r.buffer + (r.area_length - 1);
  r.goes_straight_out = true;
  r.lf_inside = false;
  return 0;
}
// Appends bytes to the current output record at cur, growing the area when
// needed (0, or 66 when the record cannot grow).
int append_record_bytes(UnitBlock* unit, const char* data, uint64_t len);
// Ends the current output record with its terminator, writes it and counts it
// (0, or 38 when the write fails, or 66 when there is no room for the
// terminator; a record that failed is not counted).
// A record begun to go straight out (begin_record), as the records of units
// 5 and 6 are, gets its terminator and goes to the platform in one write; any
// other record is ended by its record type and carriage control
// (complete_record_by_type).
int complete_record_by_type(UnitBlock* unit);
__attribute__((always_inline)) inline int complete_record(UnitBlock* unit) {
  if (!unit->record.goes_straight_out) [[unlikely]] return complete_record_by_type(unit);
  // Begun at the buffer's start with its high mark there, and grown, if at
  // all, with the terminator's room kept behind its area.
  char* const start = unit->record.record_start;
  char* tail = unit->record.record_high;
  unit->record.goes_straight_out = false;
  // A STREAM_LF or STREAM_CRLF record; the buffer keeps at least one byte
  // behind its terminator, which the console's text writer may use.
  if (unit->connection.record_type() == STREAM_CRLF) *tail++ = '\r';
  *tail++ = '\n';
  if (write_record_through(unit, start, static_cast<uint64_t>(tail - start), !unit->record.lf_inside) < 0) {
    return platform_error(unit, DIAG_WRITE_ERROR);
  }
  unit->connection.next_record_number += 1;
  return 0;
}
int grow_record(UnitBlock* unit, uint64_t extra);

// 1 written or kept, 0 ignored failure, -1 failed (error still current)
// (low_level_write.cpp).
int write_bytes(UnitBlock* unit, const char* data, uint64_t len);

}  // namespace riroze
