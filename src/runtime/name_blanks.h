// The blanks around a file name given by the environment or a request.
#pragma once

#include <cstddef>

namespace riroze {

// A file name given in a unit's variable (FORT0, FORT5, FORT6, FOR_READ, ...)
// or a request, without the blanks around it: leading blanks are skipped and
// trailing blanks dropped. Unit 0's connection and the error stream's
// redirection onto FORT0 both go by this one rule; a variable whose value is
// blanks only reads as unset (env_file_name, env_unit_file).
struct TrimmedName {
  const char* start;   // into the given text
  std::size_t length;  // 0 for a name of blanks only
};
TrimmedName trim_name_blanks(const char* given);

}  // namespace riroze
