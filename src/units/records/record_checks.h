// The internal consistency checks of the record statements. A program that
// reaches what this record layer leaves out (internal files, output under
// FIRST_CHARACTER carriage control, the advance specifier, statement keyword
// lists, formats given as character data, items other than character ones,
// format entries it cannot interpret) fails with diagnostic 8: one of the
// record checks of diagnostics/internal_checks.h, in the operation named here.
#pragma once

#include <cstdint>

#include "diagnostics/internal_checks.h"

namespace riroze {

// Where a check is made: the name that the report gives as its file.
inline constexpr const char* kCheckedInWrite = "write_formatted_sequential";
inline constexpr const char* kCheckedInRead = "read_formatted_sequential";
inline constexpr const char* kCheckedInFormat = "next_format_item";

// The unit of internal files, which this layer does not provide.
inline constexpr int32_t kInternalFileUnit = -5;

}  // namespace riroze
