// Windows backend: environment variables. GetEnvironmentVariableA decides
// whether a variable is set: it answers 0 both for an absent variable and for
// one whose value is empty. The text itself is the C library's copy, which
// outlives the call.
#include <windows.h>

#include <cstdlib>

#include "platform/environment.h"

namespace riroze::platform {

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  char probe[1];
  if (GetEnvironmentVariableA(name, probe, sizeof probe) == 0) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace riroze::platform
