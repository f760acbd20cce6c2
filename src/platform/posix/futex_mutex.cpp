// Linux backend: the recursive futex mutex and the cached thread id.
#include "platform/posix/futex_mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace riroze::platform::posix {

namespace {

// A thread id never changes while the thread lives, and 0 is no thread's id;
// every statement asks for it, so each thread keeps it after the first call.
thread_local uint32_t t_thread_id = 0;

void futex_wait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Out of line, so that the release of a mutex nobody waits for stays small
// enough to be inlined where it is called.
__attribute__((noinline, cold)) void futex_wake_one(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

uint32_t thread_id() {
  uint32_t id = t_thread_id;
  if (id == 0) t_thread_id = id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

bool futex_mutex_try_lock(FutexMutex* m) { return futex_mutex_try_lock_as(m, thread_id()); }

// The free mutex is tried first: a free word never has the caller as its
// owner, since the owner is cleared before the word is.
bool futex_mutex_try_lock_as(FutexMutex* m, uint32_t self) {
  uint32_t expected = 0;
  if (m->word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    m->owner.store(self, std::memory_order_relaxed);
    m->depth = 1;
    return true;
  }
  if (m->owner.load(std::memory_order_relaxed) != self) return false;
  ++m->depth;
  return true;
}

void futex_mutex_lock(FutexMutex* m) {
  if (futex_mutex_try_lock(m)) return;
  // Mark the word as having sleepers before sleeping, so that the release
  // knows to wake one; whoever takes it this way keeps the mark, since other
  // sleepers may remain.
  while (m->word.exchange(2, std::memory_order_acquire) != 0) futex_wait(&m->word, 2);
  m->owner.store(thread_id(), std::memory_order_relaxed);
  m->depth = 1;
}

void futex_mutex_unlock(FutexMutex* m) { futex_mutex_unlock_as(m, thread_id()); }

void futex_mutex_unlock_as(FutexMutex* m, uint32_t self) {
  if (m->owner.load(std::memory_order_relaxed) != self) return;
  if (--m->depth > 0) return;
  m->owner.store(0, std::memory_order_relaxed);
  if (m->word.exchange(0, std::memory_order_release) == 2) futex_wake_one(&m->word);
}

}  // namespace riroze::platform::posix
