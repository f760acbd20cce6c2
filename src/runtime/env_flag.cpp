// The truth test of every on/off environment variable.
#include "runtime/env_flag.h"

#include <cctype>

#include "platform/environment.h"

namespace riroze {

bool env_flag(const char* name) {
  // Null for a name that is missing, unset or set to nothing.
  const char* value = platform::environment_value(name);
  if (value == nullptr) return false;
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
  if (first == 't' || first == 'y') return true;
  bool nonzero = false;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (*p != '0') nonzero = true;
  }
  return nonzero;
}

}  // namespace riroze
