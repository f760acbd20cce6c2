// The format interpreter: decodes compiled format entries through the code
// table and walks a format for the record statements, with reversion to the
// format's start when its final group end is reached.
#include "units/format.h"

#include <cstdlib>
#include <cstring>

#include "units/unit_block.h"

namespace riroze {

namespace {

constexpr uint8_t COMPUTED_VALUE_FLAGS = 0x0F;
constexpr uint32_t COMPUTED_VALUE_BLOCK = 16;

uint16_t read_u16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int32_t read_i32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

const FormatCode* code_of(const uint8_t* entry) {
  if (entry[0] >= FORMAT_CODE_COUNT) return nullptr;
  const FormatCode* code = &FormatCodeTable[entry[0]];
  if (code->kind < FORMAT_KIND_LONG_CONTROL || code->kind > FORMAT_KIND_SHORT_DIGITS) return nullptr;
  return code;
}

bool is_long(const FormatCode* code) { return code->kind <= FORMAT_KIND_LONG_EXPONENT; }

// Operands of one entry. A repeat count below 1 in a compiled entry is taken
// as 1: a descriptor that is present is used at least once.
struct Operands {
  int32_t repeat = 1;
  int32_t width = -1;
  int32_t digits = 0;
  int32_t exponent_digits = 0;
};

Operands decode(const FormatCode* code, const uint8_t* e) {
  Operands o;
  switch (code->kind) {
    case FORMAT_KIND_LONG_CONTROL:
      break;
    case FORMAT_KIND_LONG_REPEAT:
      o.repeat = read_i32(e + 4);
      break;
    case FORMAT_KIND_LONG_WIDTH:
      // The character constant keeps its length where short entries keep widths.
      o.width = code->operation == FORMAT_OP_CHARACTER_CONSTANT ? read_u16(e + 2) : read_i32(e + 8);
      break;
    case FORMAT_KIND_LONG_FIELD:
      o.repeat = read_i32(e + 4);
      o.width = read_i32(e + 8);
      o.digits = e[3];
      break;
    case FORMAT_KIND_LONG_EXPONENT:
      o.repeat = read_i32(e + 4);
      o.width = read_i32(e + 8);
      o.digits = e[3];
      o.exponent_digits = e[2];
      break;
    case FORMAT_KIND_SHORT_NONE:
      break;
    case FORMAT_KIND_SHORT_REPEAT:
      o.repeat = read_u16(e + 2);
      break;
    case FORMAT_KIND_SHORT_WIDTH:
      o.width = read_u16(e + 2);
      break;
    case FORMAT_KIND_SHORT_FIELD:
      o.repeat = e[1];
      o.width = read_u16(e + 2);
      break;
    case FORMAT_KIND_SHORT_DIGITS:
      o.repeat = e[1];
      o.width = e[2];
      o.digits = e[3];
      break;
  }
  if (o.repeat < 1) o.repeat = 1;
  return o;
}

int check_failed(FormatState* state, int line) {
  state->check_source = "format.cpp";
  state->check_line = line;
  return 8;
}

}  // namespace

FormatState* allocate_format_state() {
  return static_cast<FormatState*>(std::calloc(1, sizeof(FormatState)));
}

void free_format_state(FormatState* state) { std::free(state); }

int ensure_format_state(UnitBlock* unit) {
  if (unit->format_state == nullptr) unit->format_state = allocate_format_state();
  return unit->format_state != nullptr ? 0 : 41;
}

void reset_format_state(FormatState* state, const uint32_t* format) {
  state->entry = reinterpret_cast<const uint8_t*>(format);
  state->start = state->entry;
  state->reversion = 0;
  state->depth = 0;
  state->operation = 0;
  state->repeat = 0;
  state->width = -1;
  state->digits = 0;
  state->exponent_digits = 0;
  state->data_edit_seen = false;
  state->compiled_here = false;
  state->check_source = nullptr;
  state->check_line = 0;
}

uint32_t format_entry_length(const uint8_t* entry) {
  const FormatCode* code = code_of(entry);
  if (code == nullptr) return 0;
  if (code->operation == FORMAT_OP_CHARACTER_CONSTANT && is_long(code)) {
    return code->length + ((read_u16(entry + 2) + 3u) & ~3u);
  }
  if (is_long(code) && (entry[1] & COMPUTED_VALUE_FLAGS) != 0) {
    return code->length + COMPUTED_VALUE_BLOCK;
  }
  return code->length;
}

int next_format_item(UnitBlock* unit) {
  FormatState* state = unit->format_state;
  for (;;) {
    const uint8_t* e = state->entry;
    const FormatCode* code = code_of(e);
    if (code == nullptr) return check_failed(state, __LINE__);
    // Values computed while the statement runs need a compiler's help that
    // this layer does not have; no format it is given holds them.
    if (is_long(code) && code->operation != FORMAT_OP_CHARACTER_CONSTANT &&
        (e[1] & COMPUTED_VALUE_FLAGS) != 0) {
      return check_failed(state, __LINE__);
    }
    const Operands o = decode(code, e);
    switch (code->operation) {
      case FORMAT_OP_FORMAT_BEGIN:
        state->start = e;
        state->reversion = 0;
        state->depth = 1;
        state->data_edit_seen = false;
        state->entry = e + format_entry_length(e);
        continue;
      case FORMAT_OP_FORMAT_END:
        state->depth = 0;
        state->entry = state->start + state->reversion;
        state->operation = FORMAT_OP_FORMAT_END;
        return 0;
      case FORMAT_OP_A:
      case FORMAT_OP_A_WIDTH:
        state->data_edit_seen = true;
        break;
      default:
        break;
    }
    state->entry = e + format_entry_length(e);
    state->operation = code->operation;
    state->repeat = o.repeat;
    state->width = o.width;
    state->digits = o.digits;
    state->exponent_digits = o.exponent_digits;
    return 0;
  }
}

}  // namespace riroze
