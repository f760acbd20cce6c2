// The process environment, read from the C library's copy on every platform;
// a value that is empty reads as absent, as GetEnvironmentVariableA answers on
// Windows. GetEnvironmentVariableA itself is not called: it converts the name
// through the process heap, and the report of a processor exception reads
// variables while the faulting thread may hold the heap's lock. Names of
// files come from the backend (native_environment_file_name), which on
// Windows reads the wide environment without the heap.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"

namespace riroze::platform {

namespace {
std::atomic<const EnvironmentApi*> g_environment{nullptr};

// environment_file_name's answer for a value in the name form already.
std::size_t copy_value(const char* value, char* out, std::size_t size) {
  out[0] = '\0';
  if (value == nullptr) return 0;
  const std::size_t length = std::strlen(value);
  if (length >= size) return length;
  std::memcpy(out, value, length + 1);
  return length;
}
}  // namespace

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  const EnvironmentApi* api = g_environment.load(std::memory_order_acquire);
  const char* value = api != nullptr ? api->lookup(name) : std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::size_t environment_file_name(const char* name, char* out, std::size_t size) {
  const EnvironmentApi* api = g_environment.load(std::memory_order_acquire);
  if (api == nullptr) return native_environment_file_name(name, out, size);
  if (name == nullptr) return copy_value(nullptr, out, size);
  return copy_value(api->file_name_lookup != nullptr ? api->file_name_lookup(name) : api->lookup(name), out, size);
}

void set_environment(const EnvironmentApi* api) {
  g_environment.store(api, std::memory_order_release);
}

}  // namespace riroze::platform
