// Fuzz target for the check that lets a localized text be used as a format.
// Beyond memory safety it checks that the answer does not depend on the order
// of the two texts, that a text matching anything matches itself, and, the
// point of the check, that a text accepted in place of one of the reference
// formats below can be filled in with that format's arguments: under the
// address sanitizer a text that reads another argument than it was given,
// or writes through %n, fails here.
//
// Input: byte 0 chooses the reference format; the rest is a text, or two
// texts separated by a NUL byte, compared with each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "diagnostics/conversions.h"

namespace {

using riroze::diag::same_conversions;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

char g_out[256];
const char kWord[] = "CONIN$";

#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"

// The formats of the two catalogues, each with the arguments it takes.
struct Reference {
  const char* format;
  void (*fill)(const char* text);
};

const Reference kReferences[] = {
    {"plain text, 100%% sure", [](const char* t) { std::snprintf(g_out, sizeof g_out, t); }},
    {"unit %d, file %s", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 5, kWord); }},
    {"file %s, unit %d", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, kWord, 5); }},
    {"Error code %d", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 7); }},
    {"segment_size = 0x%x = %d", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 16u, 16); }},
    {"\tI64 %lx:%lx != %lx:%lx",
     [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 1L, 2L, 3L, 4L); }},
    {"\tSI32 %ld != %ld", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, -1L, 1L); }},
    {"\tF64 %f != %f", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 1.5, 2.5); }},
    {"Signal %s is raised at 0x%p",
     [](const char* t) { std::snprintf(g_out, sizeof g_out, t, kWord, static_cast<const void*>(kWord)); }},
    {"riroze: severe (%i): ", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 24); }},
    {"%.*s and %*d", [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 3, kWord, 4, 9); }},
    {"%c %lld %zu %Lf",
     [](const char* t) { std::snprintf(g_out, sizeof g_out, t, 'x', 1LL, std::size_t{2}, 3.0L); }},
};
constexpr std::size_t kReferenceCount = sizeof kReferences / sizeof kReferences[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Reference& ref = kReferences[data[0] % kReferenceCount];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string a = rest.substr(0, nul);
  const std::string b = nul == std::string::npos ? a : rest.substr(nul + 1, rest.find('\0', nul + 1) - nul - 1);

  const bool same = same_conversions(a.c_str(), b.c_str());
  check(same == same_conversions(b.c_str(), a.c_str()));
  if (same) {
    check(same_conversions(a.c_str(), a.c_str()));
    check(same_conversions(b.c_str(), b.c_str()));
  }

  check(same_conversions(ref.format, ref.format));
  if (same_conversions(a.c_str(), ref.format)) ref.fill(a.c_str());
  return 0;
}
