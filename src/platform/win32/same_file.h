// Whether two handles reach one disk file (the file table's same_file).
#pragma once

#include "platform/files.h"

namespace riroze::platform::win32 {

bool same_file(Handle a, Handle b);

}  // namespace riroze::platform::win32
