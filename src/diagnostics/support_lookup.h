// Inside the support-message lookup: its buffers, the reset that tests use,
// and the check that decides whether a localized text may be used as a format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

// Size of each of the lookup's three static text buffers.
inline constexpr std::size_t SUPPORT_TEXT_BUFFER_SIZE = 512;

// Puts the lookup back to its state at load: probe pending, built-in texts,
// no module. The module is found through platform::process(), where a test
// installs its fake before this.
void reset_support_lookup();

// True when both texts are usable printf formats that consume the same
// arguments in the same order: the same conversions with the same length
// modifiers, '*' widths and precisions in the same places. A text with %n, a
// positional argument or a malformed conversion never matches.
bool same_conversions(const char* a, const char* b);

}  // namespace riroze
