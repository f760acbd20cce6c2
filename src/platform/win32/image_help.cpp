// Windows backend: loading the image-help library from the system folder.
//
// LOAD_LIBRARY_SEARCH_SYSTEM32 takes the library and everything it imports
// from the system folder alone. A system without that flag (Windows 7 before
// its update KB2533623) rejects it as an invalid parameter; there the library
// is named by its full path in the system folder, and its imports are looked
// for first beside it (LOAD_WITH_ALTERED_SEARCH_PATH).
#include "platform/win32/image_help.h"

#include <atomic>
#include <cstring>

namespace riroze::platform::win32 {

namespace {

ImageHelp g_image_help;
// 0 not tried, 1 loaded, 2 unavailable.
std::atomic<int> g_state{0};

HMODULE load_from_system_folder(const char* name) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  char path[MAX_PATH];
  const UINT folder = GetSystemDirectoryA(path, MAX_PATH);
  const std::size_t length = std::strlen(name);
  if (folder == 0 || folder + 1 + length >= MAX_PATH) return nullptr;
  path[folder] = '\\';
  std::memcpy(path + folder + 1, name, length + 1);
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function>
bool find(HMODULE module, const char* name, Function* out) {
  *out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *out != nullptr;
}

}  // namespace

const ImageHelp* image_help() {
  const int state = g_state.load(std::memory_order_acquire);
  if (state != 0) return state == 1 ? &g_image_help : nullptr;
  // Walks are serialised by the traceback's critical section; two first
  // walks at once would only load the library twice.
  HMODULE module = load_from_system_folder("dbghelp.dll");
  ImageHelp help;
  const bool complete = module != nullptr && find(module, "SymInitialize", &help.sym_initialize) &&
                        find(module, "SymCleanup", &help.sym_cleanup) &&
                        find(module, "StackWalk64", &help.stack_walk) &&
                        find(module, "SymFunctionTableAccess64", &help.function_table_access) &&
                        find(module, "SymGetModuleBase64", &help.module_base);
  if (complete) g_image_help = help;
  g_state.store(complete ? 1 : 2, std::memory_order_release);
  return complete ? &g_image_help : nullptr;
}

void restrict_library_search() {
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return;
  SetDefaultDirectories set_default = nullptr;
  if (find(kernel32, "SetDefaultDllDirectories", &set_default)) {
    set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

}  // namespace riroze::platform::win32
