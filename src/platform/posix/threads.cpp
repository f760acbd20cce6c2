// Threads on Linux: the thread id, sleeping, and the mutexes of the unit
// table. The mutexes are recursive, as Windows mutexes are: the owning thread
// may wait on one again and must release it as often.
#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include "platform/control.h"
#include "platform/posix/direct_syscall.h"
#include "platform/posix/futex_mutex.h"
#include "platform/threads.h"

namespace riroze::platform {

namespace {

uint32_t current_thread_id() { return posix::thread_id(); }

// 0 gives the processor away once; otherwise sleeps the whole time, going
// back to sleep when a signal cuts it short. A sleep is a wait where a
// control event that waits for this thread is taken (see control.h): the
// guarded call does not begin the sleep while one is recorded.
void sleep_ms(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  struct timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (posix::guarded_syscall(SYS_nanosleep, reinterpret_cast<long>(&left), reinterpret_cast<long>(&left), 0) ==
         -EINTR) {
    take_control_event_here();
  }
}

void* mutex_create() {
  void* storage = std::malloc(sizeof(posix::FutexMutex));
  return storage != nullptr ? new (storage) posix::FutexMutex : nullptr;
}

bool mutex_try_wait(void* mutex) { return posix::futex_mutex_try_lock(static_cast<posix::FutexMutex*>(mutex)); }

void mutex_wait(void* mutex) { posix::futex_mutex_lock(static_cast<posix::FutexMutex*>(mutex)); }

void mutex_release(void* mutex) { posix::futex_mutex_unlock(static_cast<posix::FutexMutex*>(mutex)); }

}  // namespace

const ThreadApi kNativeThreads = {
#define RIROZE_THREAD_CALL(type, name, parameters) name,
#include "platform/thread_api.inc"
};

const ThreadApi& native_threads() { return kNativeThreads; }

}  // namespace riroze::platform
