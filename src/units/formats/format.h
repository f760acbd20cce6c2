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

// The plan of a compiled format: the steps that a record statement takes
// through it, decoded once by the interpreter (next_format_item) from the
// format's start to its end, or to the first entry that a statement cannot
// carry out, which then ends the plan with the failure it gives. The
// statements run the plan (a_fields.h) and never decode the format again.
enum PlanStepKind : uint8_t {
  STEP_A,              // an A edit descriptor
  STEP_END,            // the format's end: the record ends here
  STEP_OTHER_EDIT,     // an edit descriptor this layer does not carry out
  STEP_FORMAT_FAILED,  // an entry the interpreter refuses (its check)
};

struct PlanStep {
  uint8_t kind;
  InternalCheck check;  // STEP_FORMAT_FAILED
  int32_t repeat;       // STEP_A: fields, at least 1
  int32_t width;        // STEP_A: -1 when each field is its item's length
};

struct FormatPlan {
  const uint32_t* format;  // the format planned; null before the first
  PlanStep* steps;         // allocated, grown as a longer format needs
  uint32_t count;
  uint32_t capacity;
  uint32_t reversion;      // the step where the next record's pass begins
  bool data_edit;          // an A step lies between the reversion point and the end
};

// The plans a unit keeps, and the first place to look for a format's: its
// word address folded into the places. The formats of a program lie close
// together, one after another or a few words apart, and the fold gives
// neighbours different places. A format whose place holds another's plan
// looks at the places after it.
inline constexpr uint32_t kKeptPlans = 16;
inline uint32_t plan_place(const uint32_t* format) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(format);
  return static_cast<uint32_t>((address >> 2) ^ (address >> 4)) % kKeptPlans;
}

// The interpretation state of one formatted unit, allocated at connection.
// It means something only while a format is planned: the planning resets it
// first, and nothing reads it after.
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
  // The plans of the formats the unit ran, at most one for each place
  // (plan_place); the interpretation above leaves them alone.
  FormatPlan plans[kKeptPlans];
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

// The plan of `format` for a statement on the unit. A compiled format is
// constant words of the program, so the unit keeps the plan of each format
// it runs and uses it again when the same format comes back: the plan is
// made at a format's first statement on the unit. A format whose first
// place holds another's plan looks at the places after it; when every place
// holds another format's plan, the first place's is given up. Null without
// memory. `state` is the unit's.
const FormatPlan* find_format_plan(UnitBlock* unit, FormatState* state, const uint32_t* format);
inline const FormatPlan* format_plan(UnitBlock* unit, FormatState* state, const uint32_t* format) {
  const FormatPlan& kept = state->plans[plan_place(format)];
  if (kept.format == format) [[likely]] return &kept;
  return find_format_plan(unit, state, format);
}

}  // namespace riroze
