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
// The format interpreter's failed check, where it noted it.
inline StatementResult statement_format_failed(const UnitBlock* unit) {
  return statement_check_failed(unit->connection.format_state->check_source, unit->connection.format_state->check);
}

// The statements after find_unit: everything up to, not including, the
// release of the unit. The unit is held by the caller.
StatementResult output_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                 const uint64_t* item_block, const uint32_t* format);
StatementResult input_statement(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                const uint64_t* item_block, const uint32_t* format);
// The input statement without its plain-read lane (plain_read.h).
StatementResult input_statement_general(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                        const uint64_t* item_block, const uint32_t* format);
// The output statement without its plain-write lane (plain_write.h): what
// output_statement does with any statement that is not a plain write.
StatementResult output_statement_general(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                         const uint64_t* item_block, const uint32_t* format);

// The transfer of a statement body's items under its format, after the
// record is ready (the output's begun, the input's read): by the format
// interpreter, or without it for a format of the A shape (format.h). Both
// give the same records, conditions and unit state.
StatementResult transfer_output_interpreted(UnitBlock* unit, const uint8_t* items, const uint64_t* item_block);
StatementResult transfer_output_a_shape(UnitBlock* unit, const AShape& shape, const uint8_t* items,
                                        const uint64_t* item_block);
StatementResult transfer_input_interpreted(UnitBlock* unit, uint64_t flags, const uint8_t* items,
                                           const uint64_t* item_block);
StatementResult transfer_input_a_shape(UnitBlock* unit, const AShape& shape, uint64_t flags, const uint8_t* items,
                                       const uint64_t* item_block);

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
void begin_statement(UnitBlock* unit, uint64_t flags, bool input);

// The start of the general input or output statement: the unit connected at
// its first statement, its refusals, and the format state made and reset
// (*shaped: the format has the A shape). Completed when the statement goes on.
StatementResult start_general_statement(UnitBlock* unit, uint64_t flags, const uint32_t* format, bool input,
                                        AShape* shape, bool* shaped);

// The first part of a statement, as its flags word describes it, that this
// layer leaves out (a format given as character data, an advance specifier, a
// list of statement keywords): its check, or CHECK_NONE when there is none.
InternalCheck left_out_statement_part(uint64_t flags);
// The same test as a yes or no: true when the statement leaves nothing out.
inline bool flags_leave_nothing_out(uint64_t flags) {
  return !flag_set(flags, FLAG_RUN_TIME_FORMAT) && !flag_set(flags, FLAG_ADVANCE_SPECIFIER) &&
         !flag_set(flags, FLAG_KEYWORD_LIST);
}

// A plain statement's plan (plain_write.h, plain_read.h): its A descriptor
// and the character items it takes, at most the descriptor's repeat count.
struct PlainPlan {
  AShape shape;
  int32_t items;
};

// Makes room for `width` more bytes at cur, growing the record area by the
// larger of 512 bytes, the excess and an eighth of the area. 0, or 66.
int make_record_room(UnitBlock* unit, uint64_t width);

// The largest single platform transfer of the unit.
inline uint64_t transfer_limit(const UnitBlock* unit) {
  return unit->connection.block_size != 0 ? unit->connection.block_size : kDefaultBlockSize;
}

}  // namespace riroze
