// Compiled formats: the code table that describes every entry a format can
// hold, the per-unit interpretation state, and the interpreter that walks a
// format one item at a time for the record statements.
//
// A compiled format is a run of little-endian 32-bit words. The low byte of the
// first word of an entry is its code; the code table gives the operand layout
// (kind), the entry's length and the operation the interpreter performs.
#pragma once

#include <cstdint>

#include "diagnostics/internal_checks.h"

namespace riroze {

struct UnitBlock;

// Operand layouts. Long entries (12 bytes): byte 1 holds the computed-value
// flags, byte 2 the exponent digit count, byte 3 the digit count, bytes 4-7 the
// repeat count and bytes 8-11 the width (both signed). Which of them a long
// entry's operation reads depends on its kind. Short entries (4 bytes) carry
// their operands in bytes 1-3 as the comments below say.
enum FormatKind : uint8_t {
  FORMAT_KIND_UNUSED = 0,
  FORMAT_KIND_LONG_CONTROL = 1,     // no operand
  FORMAT_KIND_LONG_REPEAT = 2,      // repeat count
  FORMAT_KIND_LONG_WIDTH = 3,       // width (a count or a position)
  FORMAT_KIND_LONG_FIELD = 4,       // repeat count, width, digit count
  FORMAT_KIND_LONG_EXPONENT = 5,    // repeat count, width, digits, exponent digits
  FORMAT_KIND_SHORT_NONE = 6,       // no operand
  FORMAT_KIND_SHORT_REPEAT = 7,     // 16-bit repeat count in bytes 2-3
  FORMAT_KIND_SHORT_WIDTH = 8,      // 16-bit width in bytes 2-3
  FORMAT_KIND_SHORT_FIELD = 9,      // repeat count in byte 1, 16-bit width in bytes 2-3
  FORMAT_KIND_SHORT_DIGITS = 10,    // repeat in byte 1, width in byte 2, digits in byte 3
};

// The operations this run-time layer carries out. The table names others
// (positional, numeric, logical and mode-setting edits); a statement that meets
// one of them fails its internal consistency check.
enum FormatOperation : uint8_t {
  FORMAT_OP_FORMAT_BEGIN = 1,
  FORMAT_OP_FORMAT_END = 2,
  FORMAT_OP_A = 19,                   // A without a width: the field is the item
  FORMAT_OP_CHARACTER_CONSTANT = 28,  // only as a long entry of variable length
  FORMAT_OP_A_WIDTH = 29,
};

struct FormatCode {
  FormatKind kind;
  uint8_t length;  // bytes; code 28 adds its characters, flagged long entries 16
  uint8_t operation;
};

inline constexpr int FORMAT_CODE_COUNT = 116;
extern const FormatCode FormatCodeTable[FORMAT_CODE_COUNT];

// The interpretation state of one formatted unit, allocated at connection and
// reset by every statement.
struct FormatState {
  const uint8_t* entry;   // the entry to interpret next
  const uint8_t* start;   // the format's first entry
  uint32_t reversion;     // offset of the reversion point from `start`
  uint32_t depth;         // open groups
  uint8_t operation;      // what the last returned entry asks for
  int32_t repeat;         // uses left of the returned data edit descriptor
  int32_t width;          // -1 when the descriptor has none
  int32_t digits;
  int32_t exponent_digits;
  bool data_edit_seen;    // a data edit descriptor was met since the group began
  bool compiled_here;     // compiled for this statement; released at its end
  // Where an internal consistency check failed: reported as diagnostic 8.
  const char* check_source;
  InternalCheck check;
};

// Points the state at a compiled format for a new statement.
void reset_format_state(FormatState* state, const uint32_t* format);

// The length in bytes of the entry at `entry`, with the characters of a
// constant and the computed-value block of a flagged long entry; 0 for a code
// that the table does not define.
uint32_t format_entry_length(const uint8_t* entry);

// Advances the unit's format state to the next item the statement acts on and
// leaves its operation, repeat count and width there. Group begins are consumed;
// the format's group end is returned after moving back to the reversion point;
// a data edit descriptor is returned with its full repeat count. 0, or 8 when
// an entry is not one the table defines or holds values computed at run time.
int next_format_item(UnitBlock* unit);

// 0 when the state is ready (allocating it on first use), or 41.
int ensure_format_state(UnitBlock* unit);

}  // namespace riroze
