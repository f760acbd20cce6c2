// Windows backend: room kept at the end of the guarded thread's stack for the
// dispatch of a stack overflow.
#pragma once

namespace riroze::platform::win32 {

// Asks the system to keep `guarantee` bytes for the dispatch of a stack
// overflow on the calling thread. Windows does so by committing the stack a
// page at a time behind a moving guard page; a stack committed in full
// (Wine's, or an image's that commits its whole reserve) has its one guard
// page at the very bottom, so the overflow would be raised with no room left.
// Such a stack gets a guard page of its own at the top of the guaranteed space.
void keep_stack_guarantee(unsigned long guarantee);

}  // namespace riroze::platform::win32
