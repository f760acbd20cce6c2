// Windows backend: file names between their form in the core and UTF-16.
#include "platform/win32/wide_names.h"

#include <cstring>
#include <cwchar>

namespace riroze::platform::win32 {

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One character of the name form at `p`: its code point and its bytes, or 0
// bytes when `p` does not start a character of that form.
std::size_t decode_one(const unsigned char* p, uint32_t* code) {
  const unsigned char lead = p[0];
  std::size_t count;
  uint32_t value;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < count; ++i) {
    if (!continuation(p[i])) return 0;
    value = (value << 6) | (p[i] & 0x3Fu);
  }
  if ((count == 3 && value < 0x800) || (count == 4 && (value < 0x10000 || value > 0x10FFFF))) return 0;
  *code = value;
  return count;
}

// Code pages that take WC_NO_BEST_FIT_CHARS and a default character: all
// but UTF-8 (an ANSI code page that Windows may be set to) and UTF-7, which
// carry every character anyway.
bool takes_default_character(UINT code_page) { return code_page != CP_UTF8 && code_page != CP_UTF7; }

}  // namespace

WideName::WideName(const char* name) {
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  std::size_t at = 0;
  while (*p != 0) {
    uint32_t code = 0;
    const std::size_t bytes = decode_one(p, &code);
    if (bytes == 0) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return;
    }
    const std::size_t units = code >= 0x10000 ? 2 : 1;
    if (at + units >= kWideNameChars) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return;
    }
    if (units == 2) {
      code -= 0x10000;
      text_[at++] = static_cast<wchar_t>(0xD800 + (code >> 10));
      text_[at++] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      text_[at++] = static_cast<wchar_t>(code);
    }
    p += bytes;
  }
  text_[at] = L'\0';
  length_ = at;
  ok_ = true;
}

namespace {
// Writes the name form into `out` as far as `size` allows; returns its whole
// length without the NUL.
std::size_t write_name_form(const wchar_t* wide, std::size_t length, char* out, std::size_t size) {
  std::size_t at = 0;
  auto put = [&](uint32_t byte) {
    if (at < size) out[at] = static_cast<char>(byte);
    ++at;
  };
  for (std::size_t i = 0; i < length; ++i) {
    uint32_t code = static_cast<uint16_t>(wide[i]);
    if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < length && IS_LOW_SURROGATE(wide[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }
  return at;
}
}  // namespace

// Measured first, so that a buffer too small is left as it was.
std::size_t name_form_of(const wchar_t* wide, std::size_t length, char* out, std::size_t size) {
  const std::size_t needed = write_name_form(wide, length, out, 0);
  if (needed >= size) return needed + 1;
  write_name_form(wide, length, out, size);
  out[needed] = '\0';
  return needed;
}

// A byte that starts no character counts as one, as the open would refuse
// the name anyway.
std::size_t name_form_prefix(const char* name, std::size_t characters) {
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  std::size_t at = 0;
  std::size_t counted = 0;
  while (p[at] != 0) {
    uint32_t code = 0;
    std::size_t bytes = decode_one(p + at, &code);
    const std::size_t units = bytes == 4 ? 2 : 1;
    if (bytes == 0) bytes = 1;
    if (counted + units > characters) break;
    counted += units;
    at += bytes;
  }
  return at;
}

uint32_t ansi_display_form(const wchar_t* wide, char* out, uint32_t size) {
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  if (static_cast<uint32_t>(needed) > size) return static_cast<uint32_t>(needed);
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out, needed, nullptr, nullptr) != needed) return 0;
  // Best fit and the default character change the name silently; only a form
  // that names the same file again is shown. The way back is the code page's
  // own conversion, not the name form's.
  wchar_t back[kWideNameChars];
  const int back_len = MultiByteToWideChar(CP_ACP, 0, out, -1, back, kWideNameChars);
  if (back_len <= 0 || std::wcscmp(back, wide) != 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return static_cast<uint32_t>(needed - 1);
}

std::size_t ansi_shown_form(const wchar_t* wide, char* out, std::size_t size) {
  if (size == 0) return 0;
  const UINT code_page = GetACP();
  const bool marked = takes_default_character(code_page);
  const DWORD flags = marked ? WC_NO_BEST_FIT_CHARS : 0;
  const char* mark = marked ? "?" : nullptr;
  // Whole, or else the longest prefix that fits, a surrogate pair kept whole.
  int count = static_cast<int>(std::wcslen(wide));
  for (;;) {
    const int bytes = count == 0 ? 0
                                 : WideCharToMultiByte(code_page, flags, wide, count, out,
                                                       static_cast<int>(size - 1), mark, nullptr);
    if (bytes > 0 || count == 0) {
      out[bytes] = '\0';
      return static_cast<std::size_t>(bytes);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      out[0] = '\0';
      return 0;
    }
    --count;
    if (count > 0 && IS_HIGH_SURROGATE(wide[count - 1])) --count;
  }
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
