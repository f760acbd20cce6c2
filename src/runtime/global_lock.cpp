// The global spin lock and its back-off schedule.
#include "runtime/global_lock.h"

#include "platform/threads.h"

namespace riroze {

namespace {

// Sleep after failed attempt `attempt` (a multiple of 100), in milliseconds.
uint32_t backoff_ms(uint32_t attempt) {
  if (attempt < 90000) return 0;
  if (attempt < 120000) return 50;
  if (attempt < 180000) return 100;
  if (attempt < 359800) return 5250;
  return 250;
}

}  // namespace

int acquire_global_lock(LockWord* lock) {
  for (uint32_t attempt = 1; attempt <= 359999; ++attempt) {
    if (lock->exchange(1, std::memory_order_acquire) == 0) return 0;
    if (attempt % 100 == 0) platform::threads().sleep_ms(backoff_ms(attempt));
  }
  return DIAG_LOCK_UNRESOLVED;
}

void release_global_lock(LockWord* lock) { lock->store(0, std::memory_order_release); }

}  // namespace riroze
