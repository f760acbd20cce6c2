// Locale and localized message modules on Linux: there are none, so every
// lookup falls back to the built-in texts.
#include "platform/process.h"

namespace riroze::platform {

uint32_t thread_locale() { return 0; }

void* load_message_module(uint32_t, const char*) { return nullptr; }

void free_message_module(void*) {}

std::size_t module_message(void*, uint32_t, uint32_t, char*, std::size_t) { return 0; }

}  // namespace riroze::platform
