// Windows backend: the hook between the exception filter and the stack walk.
// A processor exception raised while walk_stack runs on a thread ends the walk
// instead of being reported.
#pragma once

namespace riroze::platform::win32 {

// Called by the top-level filter first; does not return when a walk is under
// way on the calling thread.
void leave_walk_on_exception();

}  // namespace riroze::platform::win32
