// The process environment, read from the C library's copy on every platform;
// a value that is empty reads as absent, as GetEnvironmentVariableA answers on
// Windows. GetEnvironmentVariableA itself is not called: it converts the name
// through the process heap, and the report of a processor exception reads
// variables while the faulting thread may hold the heap's lock.
#include <cstdlib>

#include "platform/environment.h"

namespace riroze::platform {

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace riroze::platform
