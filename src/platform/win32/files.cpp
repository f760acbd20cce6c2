// The Windows file table: the KERNEL32 file calls themselves. Names come in
// their name form (UTF-8 of the UTF-16 name) and are opened and expanded in
// UTF-16 (wide_names.h). The write differs from a plain
// WriteFile: it goes on after a write that took part of the bytes, until all
// are written or a write fails.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/win32/append_access.h"
#include "platform/win32/console_text.h"
#include "platform/win32/same_file.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform {

namespace {

HANDLE native(Handle h) { return reinterpret_cast<HANDLE>(h); }

Handle std_handle(StdHandleId which) {
  DWORD id;
  switch (which) {
    case STD_INPUT: id = STD_INPUT_HANDLE; break;
    case STD_OUTPUT: id = STD_OUTPUT_HANDLE; break;
    case STD_ERROR: id = STD_ERROR_HANDLE; break;
    default: SetLastError(ERROR_INVALID_HANDLE); return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(GetStdHandle(id));
}

FileType file_type(Handle h) {
  switch (GetFileType(native(h))) {
    case FILE_TYPE_DISK: return FILE_KIND_DISK;
    case FILE_TYPE_CHAR: return FILE_KIND_CHAR;
    case FILE_TYPE_PIPE: return FILE_KIND_PIPE;
    default: return FILE_KIND_UNKNOWN;
  }
}

// The name is opened in its UTF-16 form (wide_names.h): the file the user
// named, whatever the code page; a relative name is resolved against the
// current folder's real name.
Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition) {
  const win32::WideName wide(name);
  if (wide.get() == nullptr) return kInvalidHandle;
  const HANDLE h = CreateFileW(wide.get(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return reinterpret_cast<Handle>(h);
}

// The full path is made from the name's UTF-16 form and handed back in the
// name form. A unit shows its name in the ANSI code page; when the code page
// cannot carry the full path exactly (a folder or a name outside it), no
// ANSI full path would name the same file, and the expansion fails: the unit
// keeps the name as given, which create_file resolves against the real
// folder, and shows that.
uint32_t full_path_name(const char* name, uint32_t size, char* out) {
  const win32::WideName wide(name);
  if (wide.get() == nullptr) return 0;
  wchar_t full[win32::kWideNameChars];
  const DWORD length = GetFullPathNameW(wide.get(), win32::kWideNameChars, full, nullptr);
  if (length == 0) return 0;
  if (length >= win32::kWideNameChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  char ansi[2 * win32::kWideNameChars];
  const uint32_t shown = win32::ansi_display_form(full, ansi, sizeof ansi);
  if (shown == 0 || shown >= sizeof ansi) return 0;
  return static_cast<uint32_t>(win32::name_form_of(full, length, out, size));
}

// Counted on the UTF-16 form, as Windows counts the length of names.
uint32_t name_prefix_length(const char* name, uint32_t characters) {
  return static_cast<uint32_t>(win32::name_form_prefix(name, characters));
}

// The ANSI form, "?" for each character that the code page lacks. A name not
// in the name form (bytes from elsewhere) is shown as it is.
uint32_t display_name(const char* name, char* out, uint32_t size) {
  if (size == 0) return 0;
  const win32::WideName wide(name);
  if (wide.get() == nullptr) {
    const std::size_t length = std::min<std::size_t>(std::strlen(name), size - 1);
    std::memcpy(out, name, length);
    out[length] = '\0';
    return static_cast<uint32_t>(length);
  }
  return static_cast<uint32_t>(win32::ansi_shown_form(wide.get(), out, size));
}

bool read_file(Handle h, void* buf, uint32_t len, uint32_t* got) {
  DWORD n = 0;
  const BOOL ok = ReadFile(native(h), buf, len, &n, nullptr);
  if (got != nullptr) *got = n;
  return ok != FALSE;
}

bool write_file(Handle h, const void* buf, uint32_t len, uint32_t* put) {
  const char* p = static_cast<const char*>(buf);
  uint32_t done = 0;
  bool ok = true;
  do {
    DWORD n = 0;
    if (!WriteFile(native(h), p + done, len - done, &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0 && len > done) {  // no progress and no error: give up rather than spin
      SetLastError(ERROR_WRITE_FAULT);
      ok = false;
      break;
    }
    done += n;
  } while (done < len);
  if (put != nullptr) *put = done;
  return ok;
}

win32::ConsoleText g_stdout_text = {0, false};

// The C library's descriptor 1, the text-mode descriptor of a console's
// records: its handle gets the bytes as they are, the caller having sent each
// LF as CR LF already. A console whose output code page is not 932 gets the
// same characters in UTF-16 instead (see console_text.h). A descriptor that
// is not open fails as the library fails it, as an invalid handle.
bool write_console(const char* bytes, uint32_t len) {
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (win32::needs_wide_console(console)) return win32::write_wide_console(&g_stdout_text, console, bytes, len);
  const intptr_t descriptor = _get_osfhandle(1);
  if (descriptor == -1 || descriptor == -2) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return write_file(descriptor, bytes, len, nullptr);
}

bool set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER at;
  at.QuadPart = 0;
  if (!SetFilePointerEx(native(h), move, &at, method)) return false;
  if (new_position != nullptr) *new_position = at.QuadPart;
  return true;
}

// SetEndOfFile. Some hosts (Wine) refuse to cut a file through a standard
// handle inherited from the parent with ERROR_INVALID_HANDLE, although the
// handle writes; when the file already ends at the current position there is
// nothing to cut, and that is success.
bool set_end_of_file(Handle h) {
  if (SetEndOfFile(native(h)) != FALSE) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_HANDLE) {
    LARGE_INTEGER zero = {}, position = {}, size = {};
    if (SetFilePointerEx(native(h), zero, &position, FILE_CURRENT) != FALSE &&
        GetFileSizeEx(native(h), &size) != FALSE && size.QuadPart == position.QuadPart) {
      return true;
    }
  }
  SetLastError(error);
  return false;
}

bool close_handle(Handle h) { return CloseHandle(native(h)) != FALSE; }

uint32_t get_last_error() { return GetLastError(); }

void set_last_error(uint32_t code) { SetLastError(code); }

using win32::same_file;
using win32::writes_at_end;

}  // namespace

const FileApi kNativeFiles = {
#define RIROZE_FILE_CALL(type, name, parameters) name,
#include "platform/file_api.inc"
};

const FileApi& native_files() { return kNativeFiles; }

}  // namespace riroze::platform
