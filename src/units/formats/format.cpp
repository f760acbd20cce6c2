// The format interpreter: decodes compiled format entries through the code
// table and walks a format for the record statements, with reversion to the
// format's start when its final group end is reached.
#include "units/formats/format.h"

#include <cstdlib>
#include <cstring>

#include "units/records/record_checks.h"
#include "units/table/unit_block.h"

namespace riroze {

namespace {

constexpr uint8_t kComputedValueFlags = 0x0F;
constexpr uint32_t kComputedValueBlock = 16;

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
  if (entry[0] >= kFormatCodeCount) return nullptr;
  const FormatCode* code = &kFormatCodeTable[entry[0]];
  if (code->kind < FORMAT_KIND_LONG_CONTROL || code->kind > FORMAT_KIND_SHORT_DIGITS) return nullptr;
  return code;
}

bool is_long(const FormatCode* code) { return code->kind <= FORMAT_KIND_LONG_EXPONENT; }

// Leaves the operands of entry `e` in the state, by the layout of its kind. A
// repeat count below 1 in a compiled entry is taken as 1: a descriptor that
// is present is used at least once.
void decode_operands(FormatState* state, const FormatCode* code, const uint8_t* e) {
  int32_t repeat = 1;
  int32_t width = -1;
  int32_t digits = 0;
  int32_t exponent_digits = 0;
  switch (code->kind) {
    case FORMAT_KIND_LONG_REPEAT:
      repeat = read_i32(e + 4);
      break;
    case FORMAT_KIND_LONG_WIDTH:
      // The character constant keeps its length where short entries keep widths.
      width = code->operation == FORMAT_OP_CHARACTER_CONSTANT ? read_u16(e + 2) : read_i32(e + 8);
      break;
    case FORMAT_KIND_LONG_EXPONENT:
      exponent_digits = e[2];
      [[fallthrough]];
    case FORMAT_KIND_LONG_FIELD:
      repeat = read_i32(e + 4);
      width = read_i32(e + 8);
      digits = e[3];
      break;
    case FORMAT_KIND_SHORT_REPEAT:
      repeat = read_u16(e + 2);
      break;
    case FORMAT_KIND_SHORT_WIDTH:
      width = read_u16(e + 2);
      break;
    case FORMAT_KIND_SHORT_DIGITS:
      digits = e[3];
      width = e[2];
      repeat = e[1];
      break;
    case FORMAT_KIND_SHORT_FIELD:
      repeat = e[1];
      width = read_u16(e + 2);
      break;
    default:  // no operands
      break;
  }
  state->repeat = repeat < 1 ? 1 : repeat;
  state->width = width;
  state->digits = digits;
  state->exponent_digits = exponent_digits;
}

int check_failed(FormatState* state, InternalCheck check) {
  state->check_source = kCheckedInFormat;
  state->check = check;
  return DIAG_INTERNAL_CHECK;
}

}  // namespace

FormatState* allocate_format_state() {
  return static_cast<FormatState*>(std::calloc(1, sizeof(FormatState)));
}

void free_format_state(FormatState* state) {
  if (state == nullptr) return;
  for (FormatPlan& plan : state->plans) std::free(plan.steps);
  std::free(state);
}

int ensure_format_state(UnitBlock* unit) {
  if (unit->connection.format_state == nullptr) unit->connection.format_state = allocate_format_state();
  return unit->connection.format_state != nullptr ? 0 : 41;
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
  state->check = CHECK_NONE;
}

uint32_t format_entry_length(const uint8_t* entry) {
  const FormatCode* code = code_of(entry);
  if (code == nullptr) return 0;
  if (code->operation == FORMAT_OP_CHARACTER_CONSTANT && is_long(code)) {
    return code->length + ((read_u16(entry + 2) + 3u) & ~3u);
  }
  if (is_long(code) && (entry[1] & kComputedValueFlags) != 0) {
    return code->length + kComputedValueBlock;
  }
  return code->length;
}

int next_format_item(UnitBlock* unit) {
  FormatState* state = unit->connection.format_state;
  const uint8_t* e = state->entry;
  for (;;) {
    const FormatCode* code = code_of(e);
    if (code == nullptr) return check_failed(state, CHECK_FORMAT_CODE);
    // Values computed while the statement runs need a compiler's help that
    // this layer does not have; no format it is given holds them.
    if (is_long(code) && code->operation != FORMAT_OP_CHARACTER_CONSTANT && (e[1] & kComputedValueFlags) != 0) {
      return check_failed(state, CHECK_COMPUTED_VALUES);
    }
    const uint32_t length = format_entry_length(e);
    switch (code->operation) {
      case FORMAT_OP_FORMAT_BEGIN:
        state->start = e;
        state->reversion = 0;
        state->depth = 1;
        state->data_edit_seen = false;
        e += length;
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
    state->entry = e + length;
    state->operation = code->operation;
    decode_operands(state, code, e);
    return 0;
  }
}

namespace {

// The next step of a plan being made, the step array grown when full; null
// without memory.
PlanStep* add_step(FormatPlan* plan) {
  if (plan->count == plan->capacity) {
    const uint32_t capacity = plan->capacity == 0 ? 4 : plan->capacity * 2;
    void* const steps = std::realloc(plan->steps, capacity * sizeof(PlanStep));
    if (steps == nullptr) return nullptr;
    plan->steps = static_cast<PlanStep*>(steps);
    plan->capacity = capacity;
  }
  return &plan->steps[plan->count++];
}

}  // namespace

// The interpreter walks the format once, as far as a statement can go: to
// its end, or to the first entry it refuses or whose edit this layer does not
// carry out. After the end a statement goes on from the interpreter's
// reversion point, the group begin it met last (or the format's start);
// whether a data edit descriptor lies between that point and the end is the
// same on every pass.
// Makes the plan of `format` in `plan`, one of the unit's kept plans, in
// place of any plan kept there (the state the interpreter walks is
// overwritten): the plan, or null without memory.
static const FormatPlan* make_format_plan(UnitBlock* unit, FormatPlan* plan, const uint32_t* format) {
  FormatState* state = unit->connection.format_state;
  plan->format = nullptr;
  plan->count = 0;
  plan->reversion = 0;
  plan->data_edit = false;
  reset_format_state(state, format);
  for (;;) {
    const uint8_t* const group = state->start;
    const int status = next_format_item(unit);
    PlanStep* step = add_step(plan);
    if (step == nullptr) return nullptr;
    if (state->start != group) {
      plan->reversion = plan->count - 1;
      plan->data_edit = false;
    }
    *step = PlanStep{STEP_A, CHECK_NONE, 0, -1};
    if (status != 0) {
      step->kind = STEP_FORMAT_FAILED;
      step->check = state->check;
      break;
    }
    if (state->operation == FORMAT_OP_FORMAT_END) {
      step->kind = STEP_END;
      break;
    }
    if (state->operation != FORMAT_OP_A && state->operation != FORMAT_OP_A_WIDTH) {
      step->kind = STEP_OTHER_EDIT;
      break;
    }
    step->repeat = state->repeat;
    if (state->operation == FORMAT_OP_A_WIDTH) step->width = state->width;
    plan->data_edit = true;
  }
  plan->format = format;
  return plan;
}

const FormatPlan* find_format_plan(UnitBlock* unit, FormatState* state, const uint32_t* format) {
  const uint32_t first = plan_place(format);
  for (uint32_t i = 0; i < kKeptPlans; ++i) {
    FormatPlan& kept = state->plans[(first + i) % kKeptPlans];
    if (kept.format == format) return &kept;
    if (kept.format == nullptr) return make_format_plan(unit, &kept, format);
  }
  return make_format_plan(unit, &state->plans[first], format);
}

}  // namespace riroze
