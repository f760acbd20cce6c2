// The critical section on Linux: a recursive futex mutex, made in place by the
// first thread that needs it (a static object cannot run a constructor before
// the static initialisers that may already use it).
#include <sched.h>

#include <new>

#include "platform/posix/futex_mutex.h"
#include "platform/threads.h"

namespace riroze::platform {

namespace {
static_assert(sizeof(posix::FutexMutex) <= 64, "the critical section's storage is too small");

posix::FutexMutex* mutex_in(unsigned char* storage) {
  return std::launder(reinterpret_cast<posix::FutexMutex*>(storage));
}
}  // namespace

void CriticalSection::prepare() {
  uint32_t expected = 0;
  if (state_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    new (storage_) posix::FutexMutex;
    state_.store(2, std::memory_order_release);
    return;
  }
  while (state_.load(std::memory_order_acquire) != 2) sched_yield();
}

void CriticalSection::enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  posix::futex_mutex_lock(mutex_in(storage_));
}

void CriticalSection::leave() { posix::futex_mutex_unlock(mutex_in(storage_)); }

bool CriticalSection::try_enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  return posix::futex_mutex_try_lock(mutex_in(storage_));
}

}  // namespace riroze::platform
