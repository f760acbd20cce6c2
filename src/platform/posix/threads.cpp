// Threads on Linux: the thread id, sleeping, and the mutexes of the unit
// table. The mutexes are recursive, as Windows mutexes are: the owning thread
// may wait on one again and must release it as often.
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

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

// A recursive mutex on a futex word. Every statement takes and releases one,
// nearly always without contention, so the uncontended path is one atomic
// operation each way with no call into the thread library. The word is 0
// free, 1 held, 2 held with threads asleep on it; only the owner touches the
// owner and depth fields, other threads compare `owner` with their own id
// (a value that a thread can only find there when it stored it itself).
struct FutexMutex {
  std::atomic<uint32_t> word{0};
  std::atomic<uint32_t> owner{0};
  uint32_t depth = 0;
};

void futex_wait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake_one(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void* mutex_create() {
  void* storage = std::malloc(sizeof(FutexMutex));
  return storage != nullptr ? new (storage) FutexMutex : nullptr;
}

// Takes the mutex at once when it is free or already ours; false otherwise.
bool mutex_try_wait(void* mutex) {
  auto* m = static_cast<FutexMutex*>(mutex);
  const uint32_t self = current_thread_id();
  if (m->owner.load(std::memory_order_relaxed) == self) {
    ++m->depth;
    return true;
  }
  uint32_t expected = 0;
  if (!m->word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    return false;
  }
  m->owner.store(self, std::memory_order_relaxed);
  m->depth = 1;
  return true;
}

void mutex_wait(void* mutex) {
  if (mutex_try_wait(mutex)) return;
  auto* m = static_cast<FutexMutex*>(mutex);
  // Mark the word as having sleepers before sleeping, so that the release
  // knows to wake one; whoever takes it this way keeps the mark, since other
  // sleepers may remain.
  while (m->word.exchange(2, std::memory_order_acquire) != 0) futex_wait(&m->word, 2);
  m->owner.store(current_thread_id(), std::memory_order_relaxed);
  m->depth = 1;
}

// A thread that does not own the mutex releases nothing, as with a
// recursive mutex of the thread library.
void mutex_release(void* mutex) {
  auto* m = static_cast<FutexMutex*>(mutex);
  if (m->owner.load(std::memory_order_relaxed) != current_thread_id()) return;
  if (--m->depth > 0) return;
  m->owner.store(0, std::memory_order_relaxed);
  if (m->word.exchange(0, std::memory_order_release) == 2) futex_wake_one(&m->word);
}

const ThreadApi kNativeThreads = {current_thread_id, sleep_ms,      mutex_create,
                                  mutex_wait,        mutex_release, mutex_try_wait};

}  // namespace

const ThreadApi& native_threads() { return kNativeThreads; }

}  // namespace riroze::platform
