// Windows backend: the hook between the exception handlers and the stack walk.
// A processor exception raised while walk_stack runs on a thread ends the walk
// instead of being reported.
#pragma once

namespace riroze::platform::win32 {

// Called by the exception handlers first; does not return when a walk is
// under way on the calling thread.
void leave_walk_on_exception();

// Makes the calling thread's walk state now (its first use would allocate it).
void touch_walk_thread_state();

}  // namespace riroze::platform::win32
