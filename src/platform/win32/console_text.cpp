// Windows backend: text to a console in UTF-16, in small pieces on the stack.
#include "platform/win32/console_text.h"

namespace riroze::platform::win32 {

namespace {

constexpr UINT kTextCodePage = 932;
constexpr std::size_t kPiece = 512;

// Code page 932 lead bytes: 0x81 to 0x9F and 0xE0 to 0xFC.
bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool write_console_all(HANDLE handle, const wchar_t* text, DWORD len) {
  while (len > 0) {
    DWORD put = 0;
    if (!WriteConsoleW(handle, text, len, &put, nullptr)) return false;
    if (put == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    text += put;
    len -= put;
  }
  return true;
}

// Converts whole characters of code page 932 and writes them; `bytes` never
// ends inside a double-byte character.
bool convert_and_write(HANDLE handle, const char* bytes, int len) {
  if (len == 0) return true;
  wchar_t wide[kPiece * 2];
  const int n = MultiByteToWideChar(kTextCodePage, 0, bytes, len, wide, kPiece * 2);
  if (n <= 0) return false;
  return write_console_all(handle, wide, static_cast<DWORD>(n));
}

// The console's output code page when `handle` is a console, else 0.
UINT console_output_code_page(HANDLE handle) {
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return 0;
  return GetConsoleOutputCP();
}

}  // namespace

bool needs_wide_console(HANDLE handle) {
  const UINT code_page = console_output_code_page(handle);
  return code_page != 0 && code_page != kTextCodePage;
}

// The bytes are gathered into pieces of whole characters: a lead byte at the
// end of the data waits in `stream` for the next write.
bool write_wide_console(ConsoleText* stream, HANDLE handle, const char* data, std::size_t len) {
  char piece[kPiece + 2];
  int used = 0;
  if (stream->has_pending) {
    if (len == 0) return true;
    piece[used++] = static_cast<char>(stream->pending_lead);
    piece[used++] = data[0];
    stream->has_pending = false;
    ++data;
    --len;
  }
  for (std::size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (used >= static_cast<int>(kPiece)) {
      if (!convert_and_write(handle, piece, used)) return false;
      used = 0;
    }
    if (is_lead_byte(c)) {
      if (i + 1 == len) {
        stream->pending_lead = c;
        stream->has_pending = true;
        break;
      }
      piece[used++] = static_cast<char>(c);
      piece[used++] = data[++i];
      continue;
    }
    piece[used++] = static_cast<char>(c);
  }
  return convert_and_write(handle, piece, used);
}

}  // namespace riroze::platform::win32
