// The process error mode: which platform error boxes are shown.
#include <windows.h>

#include "platform/process.h"

namespace riroze::platform {

// SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX.
void set_error_mode_no_dialogs() { SetErrorMode(0x8003); }

uint32_t current_error_mode() { return GetErrorMode(); }

}  // namespace riroze::platform
