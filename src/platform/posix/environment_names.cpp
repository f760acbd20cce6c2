// Linux backend: a file name from the environment is the value's bytes.
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"

namespace riroze::platform {

std::size_t native_environment_file_name(const char* name, char* out, std::size_t size) {
  out[0] = '\0';
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr) return 0;
  const std::size_t length = std::strlen(value);
  if (length >= size) return length;
  std::memcpy(out, value, length + 1);
  return length;
}

}  // namespace riroze::platform
