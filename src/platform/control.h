// Console control events: control-C (0), control-BREAK (1) and window-CLOSE (2).
//
// On Windows the console delivers them on a thread that the system creates; on
// Linux SIGINT, SIGQUIT and SIGHUP play their part, blocked in every thread and
// taken by a dedicated thread that calls the handler as Windows would.
#pragma once

#include <cstdint>

namespace riroze::platform {

inline constexpr uint32_t CONTROL_C_EVENT = 0;
inline constexpr uint32_t CONTROL_BREAK_EVENT = 1;
inline constexpr uint32_t CONTROL_CLOSE_EVENT = 2;

// Adds `handler` to the process's control handlers (once; a second call does
// nothing). The handler returns 0 to leave the event to the platform's default
// handling, or ends the process. False when the registration failed.
bool register_control_handler(int (*handler)(uint32_t event));

}  // namespace riroze::platform
