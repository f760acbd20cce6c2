// Locale and localized message modules on Windows. A module is loaded as data
// only, never as code, and only from "<folder of the executable>\<locale>\":
// the current directory and the search path are never consulted.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/process.h"
#include "platform/win32/fault_reporter.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform {

uint32_t thread_locale() { return GetThreadLocale(); }

// Contract: the module "<exe folder>\<locale>\<name>" as a data file, or null
// when the path does not fit or the module cannot be loaded. The folder is
// taken and cut in UTF-16 (wide_names.h), so that a folder named outside the
// code page, or a name whose double-byte character ends in 0x5C, stays whole.
// Never on the stack-overflow reporter: loading takes the loader's lock and
// allocates from the process heap, which the frozen faulting thread may hold;
// that report keeps the built-in texts.
void* load_message_module(uint32_t locale, const char* name) {
  if (win32::on_fault_reporter_thread()) return nullptr;
  wchar_t path[MAX_PATH];
  const DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return nullptr;  // failed or cut short
  const wchar_t* part = win32::file_part(path);
  if (part == path) return nullptr;
  const std::size_t folder = static_cast<std::size_t>(part - path);
  char tail[64];
  const int tail_len = std::snprintf(tail, sizeof tail, "%lu\\%s", static_cast<unsigned long>(locale), name);
  if (tail_len < 0 || static_cast<std::size_t>(tail_len) >= sizeof tail) return nullptr;
  const win32::WideName wide_tail(tail);
  if (wide_tail.get() == nullptr || folder + wide_tail.length() >= MAX_PATH) return nullptr;
  std::wmemcpy(path + folder, wide_tail.get(), wide_tail.length() + 1);
  return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

void free_message_module(void* module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

// Contract: the raw text of message `id` in language `lang`, inserts left as
// they are, copied NUL-terminated into `out` and cut to fit; its length, or 0
// when the module has no such message.
std::size_t module_message(void* module, uint32_t id, uint32_t lang, char* out,
                           std::size_t out_size) {
  if (module == nullptr || out_size == 0) return 0;
  char* text = nullptr;
  const DWORD len = FormatMessageA(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      module, id, lang, reinterpret_cast<LPSTR>(&text), 512, nullptr);
  if (len == 0 || text == nullptr) return 0;
  const std::size_t kept = len < out_size ? len : out_size - 1;
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  LocalFree(text);
  return kept;
}

}  // namespace riroze::platform
