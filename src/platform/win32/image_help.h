// Windows backend: the image-help library (dbghelp.dll), loaded when a stack
// walk first needs it and only from the system folder, never from the
// executable's folder or the current directory, where anyone may have left a
// library of that name.
#pragma once

#include <windows.h>
#include <dbghelp.h>

namespace riroze::platform::win32 {

struct ImageHelp {
  decltype(&SymInitialize) sym_initialize;
  decltype(&SymCleanup) sym_cleanup;
  decltype(&StackWalk64) stack_walk;
  decltype(&SymFunctionTableAccess64) function_table_access;
  decltype(&SymGetModuleBase64) module_base;
};

// The library's functions, or null when it cannot be loaded from the system
// folder or lacks one of them. Loaded once and kept.
const ImageHelp* image_help();

// Start-up: later searches for libraries look only in the system folder
// (where the system offers that restriction).
void restrict_library_search();

}  // namespace riroze::platform::win32
