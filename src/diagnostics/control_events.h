// Console control events as the rest of the run-time layer sees them: whether
// one is being handled, and where a thread goes that must not end the process
// while the control handler does.
#pragma once

#include <cstdint>

namespace riroze {

// True from the moment the console control handler takes an event until the
// process ends. A record statement whose read was cut short by the event
// checks this and, when true, reports nothing.
bool control_event_in_progress();

// For a thread that has released its unit and must leave the ending of the
// process to the control handler: waits until the process ends.
[[noreturn]] void await_control_event_exit();

}  // namespace riroze
