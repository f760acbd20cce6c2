// The system's own text for a Windows error code.
#include <windows.h>

#include <cstring>

#include "platform/process.h"

namespace riroze::platform {

// FormatMessageA from the system table in the default language, without
// inserts; cut to fit `out` (NUL-terminated). The caller's last error is kept.
std::size_t system_error_text(uint32_t code, char* out, std::size_t out_size) {
  if (out == nullptr || out_size == 0) return 0;
  const DWORD saved = GetLastError();
  char* text = nullptr;
  const DWORD len = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::size_t copied = 0;
  if (len != 0 && text != nullptr) {
    copied = len < out_size - 1 ? len : out_size - 1;
    std::memcpy(out, text, copied);
    out[copied] = '\0';
  }
  if (text != nullptr) LocalFree(text);
  SetLastError(saved);
  return copied;
}

}  // namespace riroze::platform
