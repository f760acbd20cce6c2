// The internal consistency checks of the record statements. A program that
// reaches what this record layer leaves out (internal files, output under
// FIRST_CHARACTER carriage control, the advance specifier, statement keyword
// lists, formats given as character data, items other than character ones,
// format entries it cannot interpret) fails with diagnostic 8. The report
// names the operation and the check's own number, which stays the same from
// build to build, unlike a source line.
#pragma once

#include <cstdint>

namespace riroze {

// Where a check is made: the name that the report gives as its file.
inline constexpr const char* CHECKED_IN_WRITE = "write_formatted_sequential";
inline constexpr const char* CHECKED_IN_READ = "read_formatted_sequential";
inline constexpr const char* CHECKED_IN_FORMAT = "next_format_item";

enum RecordCheck : int32_t {
  CHECK_ITEM_KIND = 501,             // an item that is not a character item
  CHECK_EDIT_OPERATION = 502,        // a format item other than A and the group end
  CHECK_RUN_TIME_FORMAT = 503,       // a format given as character data
  CHECK_ADVANCE_SPECIFIER = 504,     // flags byte 2, bit 3
  CHECK_KEYWORD_LIST = 505,          // flags byte 3, bit 7 with byte 4, bit 4
  CHECK_INTERNAL_FILE = 506,         // unit -5
  CHECK_FIRST_CHARACTER_OUTPUT = 507,
  CHECK_FORMAT_CODE = 508,           // an entry whose code has no operand layout
  CHECK_COMPUTED_VALUES = 509,       // a long entry with values computed at run time
};

// The unit of internal files, which this layer does not provide.
inline constexpr int32_t INTERNAL_FILE_UNIT = -5;

}  // namespace riroze
