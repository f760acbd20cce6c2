// The global spin lock that guards the run-time layer's process-wide tables.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/diagnostic_numbers.h"

namespace riroze {

// A global lock: 0 free, 1 held.
using LockWord = std::atomic<uint32_t>;

// Test-and-set spin lock with the back-off schedule; 0 when taken, 152 after
// attempt 359999 failed. Sleeps through platform::threads().
int acquire_global_lock(LockWord* lock);
void release_global_lock(LockWord* lock);

}  // namespace riroze
