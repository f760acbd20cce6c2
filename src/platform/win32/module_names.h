// Windows backend: the image names (file name and extension) of the modules
// loaded at start-up, kept so that a report can name the images of its frames
// without asking the loader (GetModuleFileNameW takes the loader's lock and
// allocates from the process heap, either of which the faulting thread may
// hold).
#pragma once

#include <windows.h>

#include <cstddef>

namespace riroze::platform::win32 {

// Takes the snapshot; called once at start-up, before the guarded region.
void remember_loaded_modules();

// Copies the remembered image name of the module whose handle is `base` into
// `out`; false when it was not loaded at start-up.
bool remembered_image_name(const void* base, char* out, std::size_t out_size);

// The image name of `module`, asked of the loader: its file's name and
// extension in the ANSI code page, cut to fit `out`; false when the loader
// does not know the module. The file part is found in the UTF-16 path, so
// neither a folder named outside the code page nor a double-byte character
// whose trail byte is 0x5C (表 in code page 932) cuts it.
bool module_image_name(HMODULE module, char* out, std::size_t out_size);

}  // namespace riroze::platform::win32
