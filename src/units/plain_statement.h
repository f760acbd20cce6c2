// What the plain record statements (plain_write.h, plain_read.h) share: the
// test of a statement's flags word and the plan of a plain statement.
#pragma once

#include <cstdint>

#include "runtime/statement_flags.h"
#include "units/format.h"

namespace riroze {

// The flags that the general statement refuses (a format given as character
// data, an advance specifier, a keyword list).
inline bool flags_leave_nothing_out(uint64_t flags) {
  return !flag_set(flags, FLAG_RUN_TIME_FORMAT) && !flag_set(flags, FLAG_ADVANCE_SPECIFIER) &&
         !flag_set(flags, FLAG_KEYWORD_LIST);
}

// A plain statement's plan: its A descriptor and the character items it
// takes, at most the descriptor's repeat count.
struct PlainPlan {
  AShape shape;
  int32_t items;
};

}  // namespace riroze
