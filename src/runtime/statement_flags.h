// The flags word that a record statement passes to the record layer.
#pragma once

#include <cstdint>

namespace riroze {

// The statement flags word that every statement of the dialogue passes.
inline constexpr uint64_t DIALOGUE_FLAGS = 0x208384FF00ull;

// Bit k of byte b of a statement flags word.
constexpr bool flag_bit(uint64_t flags, int byte, int bit) {
  return ((flags >> (byte * 8 + bit)) & 1u) != 0;
}

}  // namespace riroze
