// The critical section on Linux: a recursive pthread mutex, made in place by
// the first thread that needs it (a static object cannot run a constructor
// before the static initialisers that may already use it).
#include <pthread.h>
#include <sched.h>

#include <new>

#include "platform/threads.h"

namespace riroze::platform {

namespace {
static_assert(sizeof(pthread_mutex_t) <= 64, "the critical section's storage is too small");
}  // namespace

void CriticalSection::prepare() {
  uint32_t expected = 0;
  if (state_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (storage_) pthread_mutex_t, &attr);
    pthread_mutexattr_destroy(&attr);
    state_.store(2, std::memory_order_release);
    return;
  }
  while (state_.load(std::memory_order_acquire) != 2) sched_yield();
}

void CriticalSection::enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_));
}

void CriticalSection::leave() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

bool CriticalSection::try_enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage_)) == 0;
}

}  // namespace riroze::platform
