// TEMPORARY stand-in for the format-state allocation until format.cpp of record
// output provides it with the real FormatState.
#include <cstdlib>

#include "units/unit_block.h"

namespace riroze {

FormatState* allocate_format_state() { return static_cast<FormatState*>(std::calloc(1, 256)); }

void free_format_state(FormatState* state) { std::free(state); }

}  // namespace riroze
