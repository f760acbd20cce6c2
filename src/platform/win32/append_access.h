// Whether a handle was opened for appending (the file table's writes_at_end).
#pragma once

#include "platform/files.h"

namespace riroze::platform::win32 {

bool writes_at_end(Handle h);

}  // namespace riroze::platform::win32
