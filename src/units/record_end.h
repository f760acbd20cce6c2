// The end of an output record that goes straight to the platform, shared by
// the general completion (complete_record, for a unit whose records go
// straight out) and the plain write (plain_write.h), whose records all end
// here: inline in both.
#pragma once

#include <cstdint>

#include "runtime/diagnostic_numbers.h"
#include "units/platform_error.h"
#include "units/record_write.h"
#include "units/unit_block.h"

namespace riroze {

// Ends the record [start, tail) of a STREAM_LF or STREAM_CRLF unit with its
// terminator, hands it to the platform in one write and counts it: 0, or 38
// with the platform's error noted in the unit (the record is not counted).
// The caller owns the byte behind the terminator, which the write may use;
// `line` says that the record holds no LF of its own, so that the
// terminator's is its only one.
__attribute__((always_inline)) inline int send_record(UnitBlock* unit, char* start, char* tail, bool line) {
  if (unit->connection.record_type() == STREAM_CRLF) *tail++ = '\r';
  *tail++ = '\n';
  const uint64_t length = static_cast<uint64_t>(tail - start);
  if ((line ? write_line_through(unit, start, length) : write_record_through(unit, start, length)) < 0) {
    return platform_error(unit, DIAG_WRITE_ERROR);
  }
  unit->connection.next_record_number += 1;
  return 0;
}

}  // namespace riroze
