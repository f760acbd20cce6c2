// The process environment, read from the C library's copy on every platform;
// a value that is empty reads as absent, as GetEnvironmentVariableA answers on
// Windows. GetEnvironmentVariableA itself is not called: it converts the name
// through the process heap, and the report of a processor exception reads
// variables while the faulting thread may hold the heap's lock.
#include <atomic>
#include <cstdlib>

#include "platform/environment.h"

namespace riroze::platform {

namespace {
std::atomic<const EnvironmentApi*> g_environment{nullptr};
}  // namespace

const char* environment_value(const char* name) {
  if (name == nullptr) return nullptr;
  const EnvironmentApi* api = g_environment.load(std::memory_order_acquire);
  const char* value = api != nullptr ? api->lookup(name) : std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

void set_environment(const EnvironmentApi* api) {
  g_environment.store(api, std::memory_order_release);
}

}  // namespace riroze::platform
