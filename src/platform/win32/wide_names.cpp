// Windows backend: file names between the ANSI code page and UTF-16.
#include "platform/win32/wide_names.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace riroze::platform::win32 {

// Converts names from the ANSI code page to UTF-16 and back, and finds the file part of a path.
// The constructor tries the object's own buffer first and goes to the heap only when that is too
// small; after a failure text_ is null. ansi_display_form passes its result back through a
// WideName to check that it still gives the same name.
WideName::WideName(const char* ansi) {
  int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, local_, MAX_PATH + 1);
  if (count > 0) {
    text_ = local_;
  } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (count <= 0) return;
    text_ = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(count) * sizeof(wchar_t)));
    if (text_ == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return;
    }
    count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, text_, count);
    if (count <= 0) {
      std::free(text_);
      text_ = nullptr;
      return;
    }
  } else {
    return;
  }
  // count includes the NUL, because the input length was given as -1: "a.txt" gives 6 and a length
  // of 5.
  length_ = static_cast<std::size_t>(count) - 1;
}

WideName::~WideName() {
  if (text_ != local_) std::free(text_);
}

uint32_t ansi_display_form(const wchar_t* wide, char* out, uint32_t size) {
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  if (static_cast<uint32_t>(needed) > size) return static_cast<uint32_t>(needed);
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out, needed, nullptr, nullptr) != needed) return 0;
  // Best fit and the default character change the name silently; only a form
  // that names the same file again is shown.
  const WideName back(out);
  if (back.get() == nullptr || std::wcscmp(back.get(), wide) != 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return static_cast<uint32_t>(needed - 1);
}

const wchar_t* file_part(const wchar_t* path) {
  const wchar_t* part = path;
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    // A path that ends in a separator gives an empty string; one without a separator is returned
    // whole.
    if (*p == L'\\' || *p == L'/') part = p + 1;
  }
  return part;
}

}  // namespace riroze::platform::win32
