// Names made of a prefix and a number ("FORT7", "fort.7").
#pragma once

#include <cstdint>

namespace riroze {

// Room for any 32-bit number in decimal: a sign and ten digits.
inline constexpr int kMaxDecimalLength = 11;

// Writes `number` in decimal at `out`, with a NUL after it; the end of the
// digits (where the NUL is).
char* write_decimal(int32_t number, char* out);

// `prefix` followed by `number` in decimal into `out`, which has room for the
// prefix, kMaxDecimalLength characters and a NUL.
void name_with_number(const char* prefix, int32_t number, char* out);

}  // namespace riroze
