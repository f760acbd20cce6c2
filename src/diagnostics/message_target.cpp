// The message target: the message variable of the statement that is being
// disposed of, which the next composition fills with the diagnostic's text.
#include <cstring>

#include "diagnostics/report_internal.h"

namespace riroze::diag {

namespace {
// Process-wide, as the statement that registers it is the one being reported.
char* g_target = nullptr;
std::size_t g_target_length = 0;
}  // namespace

void fill_blank_padded(char* dest, std::size_t length, const char* text) {
  const std::size_t len = std::strlen(text);
  if (len >= length) {
    std::memcpy(dest, text, length);
  } else {
    std::memcpy(dest, text, len);
    std::memset(dest + len, ' ', length - len);
  }
}

void set_message_target(char* address, std::size_t length) {
  g_target = address;
  g_target_length = address != nullptr ? length : 0;
}

void clear_message_target() { set_message_target(nullptr, 0); }

void fill_message_target(const char* text) {
  if (g_target_length == 0) return;
  fill_blank_padded(g_target, g_target_length, text);
}

}  // namespace riroze::diag
