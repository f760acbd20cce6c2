// Compiled formats: the code table that describes every entry a format can
// hold, the per-unit interpretation state, and the interpreter that walks a
// format one item at a time for the record statements.
//
// A compiled format is a run of little-endian 32-bit words. The low byte of the
// first word of an entry is its code; the code table gives the operand layout
// (kind), the entry's length and the operation the interpreter performs.
#pragma once

#include <cstdint>
#include <cstring>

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

inline constexpr int kFormatCodeCount = 116;
extern const FormatCode kFormatCodeTable[kFormatCodeCount];

// The interpretation state of one formatted unit, allocated at connection.
// It means something only while a statement interprets the format: every
// statement that does resets it first, and nothing reads it after the
// statement's end. The plain record statements (plain_write.h, plain_read.h),
// which carry out an A format without interpreting it, leave it as it was.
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

// A zero-filled format state for a formatted unit, allocated once at its
// connection; null without memory. Released with free_format_state at close.
FormatState* allocate_format_state();
void free_format_state(FormatState* state);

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

// The format of nearly every record statement: one A edit descriptor (with or
// without a width, in any of its short or long entries) between a short group
// begin and a short group end. The statements carry it out without the
// interpreter, leaving the state exactly as the interpreter would.
struct AShape {
  const uint8_t* start;  // the group begin
  const uint8_t* after;  // the entry behind the A descriptor (the group end)
  uint8_t operation;     // FORMAT_OP_A or FORMAT_OP_A_WIDTH
  int32_t repeat;
  int32_t width;
  int32_t digits;
};

// The codes of the entries of that shape (the table gives their kinds).
inline constexpr uint8_t kCodeShortGroupBegin = 0x36;
inline constexpr uint8_t kCodeShortGroupEnd = 0x37;
inline constexpr uint8_t kCodeLongA = 0x13;          // repeat count
inline constexpr uint8_t kCodeLongAWidth = 0x1D;    // repeat count, width, digit count
inline constexpr uint8_t kCodeShortA = 0x48;         // 16-bit repeat count
inline constexpr uint8_t kCodeShortAWidth = 0x51;   // repeat count, 16-bit width

// True when `format` has that shape, with *shape holding the operands that
// next_format_item decodes from its A entry. A long entry whose values are
// computed at run time is not of the shape (the interpreter refuses it).
inline bool a_shape_of(const uint32_t* format, AShape* shape) {
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(format);
  if (begin[0] != kCodeShortGroupBegin) return false;
  const uint8_t* e = begin + 4;
  int32_t repeat;
  int32_t width = -1;
  int32_t digits = 0;
  uint32_t length = 4;
  uint8_t operation = FORMAT_OP_A;
  switch (e[0]) {
    case kCodeShortA:
      repeat = static_cast<int32_t>(e[2] | (e[3] << 8));
      break;
    case kCodeShortAWidth:
      operation = FORMAT_OP_A_WIDTH;
      repeat = e[1];
      width = static_cast<int32_t>(e[2] | (e[3] << 8));
      break;
    case kCodeLongA:
    case kCodeLongAWidth:
      if ((e[1] & 0x0F) != 0) return false;
      length = 12;
      std::memcpy(&repeat, e + 4, sizeof repeat);
      if (e[0] == kCodeLongAWidth) {
        operation = FORMAT_OP_A_WIDTH;
        std::memcpy(&width, e + 8, sizeof width);
        digits = e[3];
      }
      break;
    default:
      return false;
  }
  if (e[length] != kCodeShortGroupEnd) return false;
  shape->start = begin;
  shape->after = e + length;
  shape->operation = operation;
  shape->repeat = repeat < 1 ? 1 : repeat;
  shape->width = width;
  shape->digits = digits;
  return true;
}

// What next_format_item leaves when it returns the shape's A descriptor,
// from the group begin (the statement's first item, and after reversion).
inline void enter_a_shape(FormatState* state, const AShape& shape) {
  state->start = shape.start;
  state->reversion = 0;
  state->depth = 1;
  state->data_edit_seen = true;
  state->entry = shape.after;
  state->operation = shape.operation;
  state->repeat = shape.repeat;
  state->width = shape.width;
  state->digits = shape.digits;
  state->exponent_digits = 0;
}

// What next_format_item leaves when it returns the shape's group end.
inline void end_a_shape(FormatState* state) {
  state->depth = 0;
  state->entry = state->start;
  state->operation = FORMAT_OP_FORMAT_END;
}

}  // namespace riroze
