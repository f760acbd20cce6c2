// Inside the support-message lookup: its buffers and the reset that tests use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

// Size of each of the lookup's three static text buffers.
inline constexpr std::size_t kSupportTextBufferSize = 512;

// Puts the lookup back to its state at load: probe pending, built-in texts,
// no module. The module is found through platform::process(), where a test
// installs its fake before this.
void reset_support_lookup();

}  // namespace riroze
