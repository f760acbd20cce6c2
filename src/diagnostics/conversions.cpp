// printf conversions of catalogue and support texts. A localized text is used
// as a format only when its conversions are exactly those of the built-in
// text, so that a module can never make the formatter read arguments that
// were not passed, write through %n, or take a form that one platform's
// formatter reads otherwise than another's.
#include "diagnostics/conversions.h"

#include <cstddef>
#include <cstring>

namespace riroze::diag {

namespace {

enum ScanResult { SCAN_END, SCAN_CONVERSION, SCAN_MALFORMED };

// Finds the next conversion at or after *p and leaves its parts
// (from '%' to the conversion character) in [*start, *p). "%%" is skipped as
// text. A '%' that does not begin a complete conversion of the accepted set
// is malformed.
ScanResult next_conversion(const char** p, const char** start) {
  const char* s = *p;
  for (;;) {
    s = std::strchr(s, '%');
    if (s == nullptr) return SCAN_END;
    if (s[1] == '%') {
      s += 2;
      continue;
    }
    break;
  }
  *start = s++;
  while (*s != '\0' && std::strchr("-+ #0", *s) != nullptr) ++s;
  if (*s == '*') {
    ++s;
  } else {
    while (*s >= '0' && *s <= '9') ++s;
  }
  if (*s == '.') {
    ++s;
    if (*s == '*') {
      ++s;
    } else {
      while (*s >= '0' && *s <= '9') ++s;
    }
  }
  if (std::strncmp(s, "hh", 2) == 0 || std::strncmp(s, "ll", 2) == 0) {
    s += 2;
  } else if (*s != '\0' && std::strchr("hlLzjt", *s) != nullptr) {
    ++s;
  }
  if (*s == '\0' || std::strchr("diouxXeEfFgGaAcsp", *s) == nullptr) return SCAN_MALFORMED;
  *p = s + 1;
  return SCAN_CONVERSION;
}

}  // namespace

bool same_conversions(const char* a, const char* b) {
  const char* pa = a;
  const char* pb = b;
  for (;;) {
    const char* sa = nullptr;
    const char* sb = nullptr;
    const ScanResult ra = next_conversion(&pa, &sa);
    const ScanResult rb = next_conversion(&pb, &sb);
    if (ra == SCAN_MALFORMED || rb == SCAN_MALFORMED || ra != rb) return false;
    if (ra == SCAN_END) return true;
    const std::size_t la = static_cast<std::size_t>(pa - sa);
    const std::size_t lb = static_cast<std::size_t>(pb - sb);
    if (la != lb || std::memcmp(sa, sb, la) != 0) return false;
  }
}

}  // namespace riroze::diag
