// Fuzz target for the parser of the four numeric record settings. The first
// byte picks the setting; the rest is its value. Checks the range of every
// accepted value and, for plain decimal values, compares with a reference
// reading of the number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/runtime.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Optional sign and decimal digits only, within 32 bits: the value, else false.
bool plain_decimal(const std::string& text, int64_t* out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > (int64_t{1} << 32)) return false;
  }
  *out = negative ? -value : value;
  return *out >= INT32_MIN && *out <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 4;
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  const int32_t result = riroze::parse_record_setting(value.c_str(), kind);

  check(result != riroze::kSettingUnset);
  if (result != riroze::kSettingInvalid) {
    check(result >= 0);
    if (kind == 0) check(result % 512 == 0 && result <= 2147467264);
    if (kind == 1) check(result <= 127);
  }

  int64_t number = 0;
  if (value.find('\0') == std::string::npos && plain_decimal(value, &number)) {
    int64_t expected = number;
    if (kind == 0) expected = (number < 0 || number > 2147467264) ? -2 : (number + 511) / 512 * 512;
    if (kind == 1) expected = (number < 0 || number > 127) ? -2 : number;
    if (kind >= 2) expected = number < 0 ? -2 : number;
    check(result == expected);
  }
  return 0;
}
