// Windows backend: the control handler's part in the wait for Enter before a
// console window closes. Windows cuts a console read short at control-C, but
// not every console does so at every event (Wine's does not): the handler
// ends the wait itself.
#pragma once

namespace riroze::platform::win32 {

// Called on the control handler's thread for every event, once the event
// counts as on its way (control_event_state): when a wait for Enter is under
// way, puts an Enter key into the console input, which ends its read.
void end_wait_for_enter();

}  // namespace riroze::platform::win32
