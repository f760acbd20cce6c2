// Windows backend: a file name from the environment, read from the wide
// (UTF-16) environment and handed over in the name form (wide_names.h). The
// narrow copy that the C library keeps has been converted to the ANSI code
// page already, which turns characters that it lacks into look-alikes or "?".
// GetEnvironmentVariableW copies the value into the caller's buffer under the
// process environment's own lock, with no heap: the report of a processor
// exception reads FORT0 and FOR_DIAGNOSTIC_LOG_FILE on this path.
#include <windows.h>

#include "platform/environment.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform {

std::size_t native_environment_file_name(const char* name, char* out, std::size_t size) {
  out[0] = '\0';
  if (name == nullptr) return 0;
  // The layer's variable names are ASCII.
  wchar_t wide_name[64];
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i + 1 >= sizeof wide_name / sizeof wide_name[0]) return 0;
    wide_name[i] = static_cast<unsigned char>(name[i]);
  }
  wide_name[i] = L'\0';
  wchar_t value[win32::kWideNameChars];
  const DWORD length = GetEnvironmentVariableW(wide_name, value, win32::kWideNameChars);
  if (length == 0) return 0;  // not set, or set to nothing
  if (length >= win32::kWideNameChars) return size;
  const std::size_t form = win32::name_form_of(value, length, out, size);
  if (form >= size) {
    out[0] = '\0';
    return size;
  }
  return form;
}

}  // namespace riroze::platform
