// Compares the printf conversions of two texts, so that a localized text is
// used as a format only when it takes exactly the built-in text's arguments.
#include <cstring>

#include "diagnostics/support_lookup.h"

namespace riroze {

namespace {

// Appends one code per consumed argument to `sig`; false for anything that is
// not a plain, safe conversion.
bool conversion_signature(const char* text, char* sig, std::size_t sig_size) {
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 >= sig_size) return false;
    sig[n++] = c;
    return true;
  };
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
    if (*p == '*') {
      if (!put('*')) return false;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
      if (*p == '$') return false;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        if (!put('*')) return false;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') ++p;
      }
    }
    // Length modifiers are kept as they are: they fix the argument's size.
    while (*p != '\0' && std::strchr("hljztL", *p) != nullptr) {
      if (!put(*p)) return false;
      ++p;
    }
    char kind;
    if (*p != '\0' && std::strchr("diouxXc", *p) != nullptr) {
      kind = 'i';
    } else if (*p != '\0' && std::strchr("fFeEgGaA", *p) != nullptr) {
      kind = 'f';
    } else if (*p == 's') {
      kind = 's';
    } else if (*p == 'p') {
      kind = 'p';
    } else {
      return false;  // %n, an unknown conversion or a '%' at the very end
    }
    if (!put(kind) || !put('|')) return false;
  }
  sig[n] = '\0';
  return true;
}

}  // namespace

bool same_conversions(const char* a, const char* b) {
  char sig_a[128];
  char sig_b[128];
  if (!conversion_signature(a, sig_a, sizeof sig_a)) return false;
  if (!conversion_signature(b, sig_b, sizeof sig_b)) return false;
  return std::strcmp(sig_a, sig_b) == 0;
}

}  // namespace riroze
