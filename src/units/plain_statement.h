// What the plain record statements (plain_write.h, plain_read.h) test of a
// statement's flags word: the flags the general statements refuse.
#pragma once

#include <cstdint>

#include "runtime/statement_flags.h"

namespace riroze {

// The flags that the general statement refuses (a format given as character
// data, an advance specifier, a keyword list).
inline bool flags_leave_nothing_out(uint64_t flags) {
  return !flag_set(flags, FLAG_RUN_TIME_FORMAT) && !flag_set(flags, FLAG_ADVANCE_SPECIFIER) &&
         !flag_set(flags, FLAG_KEYWORD_LIST);
}

}  // namespace riroze
