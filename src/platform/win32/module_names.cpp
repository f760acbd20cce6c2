// Windows backend: the snapshot of the loaded modules' file names. Written
// once at start-up on the main thread, before any report can read it.
#include <windows.h>
#include <psapi.h>

#include <cstring>

#include "platform/win32/module_names.h"

namespace riroze::platform::win32 {

namespace {

constexpr DWORD kRememberedModules = 24;

struct RememberedModule {
  const void* base;
  char path[MAX_PATH + 1];
};
RememberedModule g_modules[kRememberedModules];
DWORD g_module_count = 0;

}  // namespace

void remember_loaded_modules() {
  if (g_module_count != 0) return;
  HMODULE handles[kRememberedModules];
  DWORD needed = 0;
  if (!K32EnumProcessModules(GetCurrentProcess(), handles, sizeof handles, &needed)) return;
  DWORD count = needed / sizeof(HMODULE);
  if (count > kRememberedModules) count = kRememberedModules;
  for (DWORD i = 0; i < count; ++i) {
    RememberedModule& m = g_modules[g_module_count];
    const DWORD length = GetModuleFileNameA(handles[i], m.path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) continue;
    m.path[length] = '\0';
    m.base = handles[i];
    ++g_module_count;
  }
}

bool remembered_module_path(const void* base, char* out, std::size_t out_size) {
  for (DWORD i = 0; i < g_module_count; ++i) {
    if (g_modules[i].base != base) continue;
    std::strncpy(out, g_modules[i].path, out_size - 1);
    out[out_size - 1] = '\0';
    return true;
  }
  return false;
}

}  // namespace riroze::platform::win32
