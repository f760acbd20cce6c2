// The plain write (plain_write.h): the steps of the general output statement
// that such a statement takes, without the tests whose outcome its plan
// already knows.
#include "units/plain_write.h"

#include "units/items.h"
#include "units/record_io.h"
#include "units/record_write.h"

namespace riroze {

int write_plain_record(UnitBlock* unit, uint64_t flags, const PlainWrite& plan, const uint64_t* item_block) {
  begin_statement(unit, flags, false);

  // The record begins at the buffer's start and may reach the area's end
  // less the terminator's byte; the plan made sure the items fit.
  RecordCursor& record = unit->record;
  char* const start = record.buffer;
  record.record_limit = start + record.area_length - 1;
  record.record_start = start;
  char* cur = start;
  const int32_t width = plan.shape.operation == FORMAT_OP_A_WIDTH ? plan.shape.width : -1;
  bool lf_inside = false;
  for (int32_t i = 0; i < plan.items; ++i) {
    const uint64_t length = item_block[2 * i];
    const char* address = reinterpret_cast<const char*>(static_cast<uintptr_t>(item_block[2 * i + 1]));
    const uint64_t field = width < 0 ? length : static_cast<uint64_t>(width);
    lf_inside |= place_a_field_seeing_lf(cur, address, length, field);
    cur += field;
  }
  record.cur = cur;
  record.record_high = cur;

  if (unit->connection.record_type == STREAM_CRLF) *cur++ = '\r';
  *cur++ = '\n';
  // The buffer holds the whole area and three bytes more, so a byte behind
  // the terminator is the record's to use.
  // The terminator ends in the record's only LF unless an item brought one.
  const uint64_t length = static_cast<uint64_t>(cur - start);
  if ((lf_inside ? write_record_through(unit, start, length) : write_line_through(unit, start, length)) < 0) {
    unit->connection.last_os_error = platform::files().get_last_error();
    return DIAG_WRITE_ERROR;
  }
  unit->connection.next_record_number += 1;
  return 0;
}

}  // namespace riroze
