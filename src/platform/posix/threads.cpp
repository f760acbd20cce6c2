// Threads on Linux: the thread id, sleeping, and the mutexes of the unit
// table. The mutexes are recursive, as Windows mutexes are: the owning thread
// may wait on one again and must release it as often.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/threads.h"

namespace riroze::platform {

namespace {

// Every statement asks for the thread id twice (its unit's lock records the
// holder), so each thread keeps its id after the first system call. A thread
// id never changes while the thread lives; 0 is no thread's id.
thread_local uint32_t t_thread_id = 0;

uint32_t current_thread_id() {
  uint32_t id = t_thread_id;
  if (id == 0) t_thread_id = id = static_cast<uint32_t>(gettid());
  return id;
}

// 0 gives the processor away once; otherwise sleeps the whole time, going
// back to sleep when a signal cuts it short.
void sleep_ms(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  struct timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void* mutex_create() {
  auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  if (mutex == nullptr) return nullptr;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int made = pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (made != 0) {
    std::free(mutex);
    return nullptr;
  }
  return mutex;
}

void mutex_wait(void* mutex) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex)); }

void mutex_release(void* mutex) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex)); }

bool mutex_try_wait(void* mutex) { return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(mutex)) == 0; }

const ThreadApi kNativeThreads = {current_thread_id, sleep_ms,      mutex_create,
                                  mutex_wait,        mutex_release, mutex_try_wait};

}  // namespace

const ThreadApi& native_threads() { return kNativeThreads; }

}  // namespace riroze::platform
