// Windows backend: the file names of the modules loaded at start-up, kept so
// that a report can name the images of its frames without asking the loader
// (GetModuleFileNameA takes the loader's lock and allocates from the process
// heap, either of which the faulting thread may hold).
#pragma once

#include <cstddef>

namespace riroze::platform::win32 {

// Takes the snapshot; called once at start-up, before the guarded region.
void remember_loaded_modules();

// Copies the remembered file name (path) of the module whose handle is
// `base` into `out`; false when it was not loaded at start-up.
bool remembered_module_path(const void* base, char* out, std::size_t out_size);

}  // namespace riroze::platform::win32
