// Linux backend: environment variables, with an empty value read as absent as
// Windows reads it.
#include <cstdlib>

#include "platform/environment.h"

namespace riroze::platform {

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace riroze::platform
