// The internal consistency checks of the run-time layer. A failed check is
// diagnostic 8, "internal consistency check failure, file %s, line %d": the
// report names the operation that made the check as its file and the check's
// own number as its line. Every check has one fixed number, listed here, so
// that a report stays the same from build to build, unlike a source line.
// Names are CHECK_ and what was found wrong.
#pragma once

#include <cstdint>

#include "diagnostics/diagnostics.h"

namespace riroze {

enum InternalCheck : int32_t {
  CHECK_NONE = 0,  // no check failed
  // io_error_return
  CHECK_DISPOSAL_MODE = 101,  // a unit disposal mode other than 0 to 3
  // exit_handler
  CHECK_EXIT_WALK = 397,     // the exit-time unit walk failed
  CHECK_EXIT_RELEASE = 428,  // a unit could not be released after its close
  // The record statements (write_formatted_sequential, read_formatted_sequential
  // and their format interpreter, next_format_item): what this record layer
  // leaves out.
  CHECK_ITEM_KIND = 501,             // an item that is not a character item
  CHECK_EDIT_OPERATION = 502,        // a format item other than A and the group end
  CHECK_RUN_TIME_FORMAT = 503,       // a format given as character data
  CHECK_ADVANCE_SPECIFIER = 504,     // the advance specifier
  CHECK_KEYWORD_LIST = 505,          // a list of statement keywords
  CHECK_INTERNAL_FILE = 506,         // unit -5
  CHECK_FIRST_CHARACTER_OUTPUT = 507,
  CHECK_FORMAT_CODE = 508,           // an entry whose code has no operand layout
  CHECK_COMPUTED_VALUES = 509,       // a long entry with values computed at run time
};

// Raises diagnostic 8 for `check`, made in the operation named `source`.
inline void report_internal_check(const char* source, InternalCheck check) {
  issue_diagnostic(DIAG_INTERNAL_CHECK, 2, source, static_cast<int>(check));
}

}  // namespace riroze
