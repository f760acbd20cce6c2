// Names made of a prefix and a number, done by hand: a formatted print costs
// more than the whole connection of a unit.
#include "runtime/name_with_number.h"

namespace riroze {

char* write_decimal(int32_t number, char* out) {
  uint32_t magnitude = static_cast<uint32_t>(number);
  if (number < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return out;
}

void name_with_number(const char* prefix, int32_t number, char* out) {
  while (*prefix != '\0') *out++ = *prefix++;
  write_decimal(number, out);
}

}  // namespace riroze
