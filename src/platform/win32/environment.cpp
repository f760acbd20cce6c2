// Windows backend: environment variables, read from the C library's copy of
// the environment, which outlives the call. A variable whose value is empty
// reads as unset, as GetEnvironmentVariableA answers for it. That call itself
// is not used: it converts the name through the process heap, and the report
// of a processor exception reads variables while the faulting thread may hold
// the heap's lock.
#include <cstdlib>

#include "platform/environment.h"

namespace riroze::platform {

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace riroze::platform
