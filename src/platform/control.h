// Console control events: control-C (0), control-BREAK (1) and window-CLOSE (2).
//
// On Windows the console delivers them on a thread that the system creates; on
// Linux SIGINT, SIGQUIT and SIGHUP play their part: each one that the parent did
// not leave ignored is blocked in every thread and taken by a dedicated thread
// that calls the handler as Windows would (or, where no thread can be made, by
// the thread that a signal interrupts); an ignored one stays ignored.
#pragma once

#include <cstdint>

namespace riroze::platform {

inline constexpr uint32_t kControlCEvent = 0;
inline constexpr uint32_t kControlBreakEvent = 1;
inline constexpr uint32_t kControlCloseEvent = 2;

// Adds `handler` to the process's control handlers (once; a second call does
// nothing). The handler returns 0 to leave the event to the platform's default
// handling, or ends the process. False when the registration failed.
bool register_control_handler(int (*handler)(uint32_t event));

// Whether a control event has reached the process and the handler has not
// declined it: none; on its way to the handler or in it, on the thread that
// takes events; or waiting for the calling thread to take it (where no such
// thread could be made, the thread that the event interrupted takes it).
enum ControlEventState {
  CONTROL_EVENT_NONE,
  CONTROL_EVENT_ON_ITS_WAY,
  CONTROL_EVENT_FOR_THIS_THREAD,
};
ControlEventState control_event_state();

// Calls the handler here for an event that waits for the calling thread.
// Returns when there is none, or when the handler declined it (the event's
// default handling has then run).
void take_control_event_here();

}  // namespace riroze::platform
