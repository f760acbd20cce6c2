// Console control events as the rest of the run-time layer sees them: whether
// one ends the process, which single party ends it, and where a thread goes
// that must leave the ending to the control handler.
#pragma once

#include <cstdint>

namespace riroze {

// True from the moment the console control handler takes an event (and with
// it the ending of the process) until the process ends.
bool control_event_in_progress();

// For a thread whose wait ended with the end of the input or an error: true
// when a control event has reached the process and its handler ends the
// process. Waits for the handler's decision while the event is on its way,
// so that the event wins over what the wait saw, every run. False when no
// event has arrived or the handler declined it.
bool control_event_ends_process();

// For a thread that has released its unit and must leave the ending of the
// process to the control handler: takes an event that waits for this thread,
// and waits until the process ends.
[[noreturn]] void await_control_event_exit();

// The process has one ending. A thread about to end it outside a control
// event (program stop, a severe diagnostic, a normal finish) calls this
// first: it returns once the ending is the calling thread's, and never
// returns when a control event's handler, or another thread, already ends
// the process; an event that waits for the calling thread is taken first.
// A control event that arrives later prints nothing.
void claim_process_ending();

}  // namespace riroze
