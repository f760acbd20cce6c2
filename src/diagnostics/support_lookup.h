// Inside the gate: where the support-message lookup finds its localized module,
// and the check that decides whether a localized text may be used as a format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

// Size of each of the lookup's three static text buffers.
inline constexpr std::size_t SUPPORT_TEXT_BUFFER_SIZE = 512;

// The module side of the lookup: the platform's locale and message modules
// unless a test installs its own.
struct SupportModuleSource {
  uint32_t (*thread_locale)();
  void* (*load)(uint32_t locale, const char* name);
  std::size_t (*message)(void* module, uint32_t id, uint32_t lang, char* out,
                         std::size_t out_size);
};

// Installs `source` (null: the platform's) and puts the lookup back to its
// state at load: probe pending, built-in texts, no module.
void set_support_module_source(const SupportModuleSource* source);

// True when both texts are usable printf formats that consume the same
// arguments in the same order: the same conversions with the same length
// modifiers, '*' widths and precisions in the same places. A text with %n, a
// positional argument or a malformed conversion never matches.
bool same_conversions(const char* a, const char* b);

}  // namespace riroze
