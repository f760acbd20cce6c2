// Internal interface of the record statements: the statement bodies that run
// on a unit already held, and the buffer helpers shared by record output and
// input.
#pragma once

#include <cstdint>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/records/io_error_return.h"
#include "units/records/record_checks.h"
#include "units/table/unit_block.h"

namespace riroze {

inline constexpr uint64_t kDefaultBlockSize = 131072;

// The largest record buffer: 2^31 bytes. The record layer's lengths are
// 32-bit; with the buffer at most this size, a record, its terminator and the
// room kept behind it, and the doubled size computed from any smaller buffer
// all stay below 2^32. An input record that has not ended when a buffer of
// this size is full is longer than any record can be.
inline constexpr uint64_t kMaxRecordBuffer = uint64_t{1} << 31;

// How a statement body ended: 0, or the condition and what io_error_return
// does with the unit (DISPOSE_RELEASE, or DISPOSE_RESET_CONNECTION when the
// implicit connection failed). A failed internal check (8) names where it
// failed instead, since its report carries a source name and a line.
struct StatementResult {
  int32_t condition;
  int32_t mode;
  const char* check_source;
  InternalCheck check;
};

inline StatementResult statement_completed() { return {0, DISPOSE_RELEASE, nullptr, CHECK_NONE}; }
inline StatementResult statement_failed(int32_t condition) {
  return {condition, DISPOSE_RELEASE, nullptr, CHECK_NONE};
}
inline StatementResult statement_check_failed(const char* source, InternalCheck check) {
  return {DIAG_INTERNAL_CHECK, DISPOSE_RELEASE, source, check};
}
// The statement bodies, one for each direction: everything after the unit is
// taken, up to, not including, its release. The unit is held by the caller.
// Each begins its record (the output's begun, the input's read), runs the
// format's plan (a_fields.h) and ends its record (complete_record; the rest
// of an input record is skipped).
StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format);
StatementResult input_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                const uint64_t* item_block, const uint32_t* format);
// Ends a statement whose body returned `result`: releases the unit on success
// and returns 0; otherwise hands the condition to io_error_return (or reports
// a failed internal check) and returns what the statement gives back.
int32_t end_statement(UnitBlock* unit, uint64_t* statement, StatementResult result);

// Takes the unit of a statement. 0 with *unit held; otherwise the failure's
// number, already reported with the file name "unknown" unless the statement
// handles errors itself (FLAG_ERROR_HANDLER). Unit -5 (internal files) fails
// its internal check, always reported.
int take_statement_unit(int32_t unit_number, int32_t kind, uint64_t* statement, uint64_t flags,
                        UnitBlock** unit);
// take_statement_unit for a statement whose unit is not free in a fixed slot
// (hold_free_fixed_unit gave nothing): the full lookup.
int look_up_statement_unit(int32_t unit_number, int32_t kind, uint64_t* statement, uint64_t flags,
                           UnitBlock** unit);

// Copies the handler marks of the flags word into the unit and clears its
// per-statement state.
inline void begin_statement(UnitBlock* unit, uint64_t flags, bool input) {
  unit->marks.error_handler = flag_set(flags, FLAG_ERROR_HANDLER);
  unit->marks.end_handler = flag_set(flags, FLAG_END_HANDLER);
  unit->marks.eor_handler = input && flag_set(flags, FLAG_EOR_HANDLER);
  unit->marks.silent_conversion = flag_set(flags, FLAG_SILENT_CONVERSION);
  unit->record.pad_count = 0;
}

// The start of a statement body on a unit that is not ready for it
// (unit_ready_for): the unit connected at its first statement, its refusals
// in their order, and its format state made. Completed when the statement
// goes on.
StatementResult prepare_statement(UnitBlock* unit, uint64_t flags, bool input);

// The first part of a statement, as its flags word describes it, that this
// layer leaves out (a format given as character data, an advance specifier, a
// list of statement keywords): its check, or CHECK_NONE when there is none.
InternalCheck left_out_statement_part(uint64_t flags);
// The same test, inline for unit_ready_for: true when there is none.
inline bool flags_leave_nothing_out(uint64_t flags) {
  return !flag_set(flags, FLAG_RUN_TIME_FORMAT) && !flag_set(flags, FLAG_ADVANCE_SPECIFIER) &&
         !flag_set(flags, FLAG_KEYWORD_LIST);
}

// True when a statement body goes straight on with its unit, which
// prepare_statement would leave as it is: opened for formatted sequential
// access (output: not read-only, not under FIRST_CHARACTER carriage control),
// with its format state, and a statement that leaves nothing out.
inline bool unit_ready_for(const UnitBlock* unit, uint64_t flags, bool input) {
  const UnitConnection& c = unit->connection;
  const uint64_t tested = mode_bit(UNIT_OPENED) | mode_bit(UNIT_FORMATTED) | kAccessField |
                          (input ? 0 : mode_bit(UNIT_READ_ONLY));
  constexpr uint64_t kWanted =
      mode_bit(UNIT_OPENED) | mode_bit(UNIT_FORMATTED) | uint64_t{ACCESS_SEQUENTIAL} << kAccessShift;
  return (c.mode & tested) == kWanted && c.format_state != nullptr && flags_leave_nothing_out(flags) &&
         (input || c.carriage_control() != FIRST_CHARACTER);
}

// Makes room for `width` more bytes at cur, growing the record area by the
// larger of 512 bytes, the excess and an eighth of the area. 0, or 66.
int make_record_room(UnitBlock* unit, uint64_t width);

// The largest single platform transfer of the unit.
inline uint64_t transfer_limit(const UnitBlock* unit) {
  return unit->connection.block_size != 0 ? unit->connection.block_size : kDefaultBlockSize;
}

}  // namespace riroze
