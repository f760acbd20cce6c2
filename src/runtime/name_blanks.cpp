// The blanks around a file name given by the environment or a request.
#include "runtime/name_blanks.h"

#include <cstring>

namespace riroze {

TrimmedName trim_name_blanks(const char* given) {
  while (*given == ' ') ++given;
  std::size_t length = std::strlen(given);
  while (length > 0 && given[length - 1] == ' ') --length;
  return TrimmedName{given, length};
}

}  // namespace riroze
