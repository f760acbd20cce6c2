// Windows backend: the snapshot of the loaded modules' image names. Written
// once at start-up on the main thread, before any report can read it.
#include <windows.h>
#include <psapi.h>

#include <cstring>

#include "platform/win32/module_names.h"
#include "platform/win32/wide_names.h"

namespace riroze::platform::win32 {

namespace {

constexpr DWORD kRememberedModules = 24;

struct RememberedModule {
  const void* base;
  char name[MAX_PATH + 1];
};
RememberedModule g_modules[kRememberedModules];
DWORD g_module_count = 0;

}  // namespace

bool module_image_name(HMODULE module, char* out, std::size_t out_size) {
  if (out_size == 0) return false;
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  path[length] = L'\0';
  // An image name the code page cannot carry is shown with its default
  // character in place of what it lacks: a name is only shown here.
  char name[3 * MAX_PATH + 1];
  const int bytes = WideCharToMultiByte(CP_ACP, 0, file_part(path), -1, name, sizeof name, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::strncpy(out, name, out_size - 1);
  out[out_size - 1] = '\0';
  return true;
}

void remember_loaded_modules() {
  if (g_module_count != 0) return;
  HMODULE handles[kRememberedModules];
  DWORD needed = 0;
  if (!K32EnumProcessModules(GetCurrentProcess(), handles, sizeof handles, &needed)) return;
  DWORD count = needed / sizeof(HMODULE);
  if (count > kRememberedModules) count = kRememberedModules;
  for (DWORD i = 0; i < count; ++i) {
    RememberedModule& m = g_modules[g_module_count];
    if (!module_image_name(handles[i], m.name, sizeof m.name)) continue;
    m.base = handles[i];
    ++g_module_count;
  }
}

bool remembered_image_name(const void* base, char* out, std::size_t out_size) {
  for (DWORD i = 0; i < g_module_count; ++i) {
    if (g_modules[i].base != base) continue;
    std::strncpy(out, g_modules[i].name, out_size - 1);
    out[out_size - 1] = '\0';
    return true;
  }
  return false;
}

}  // namespace riroze::platform::win32
