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

namespace {
// The first take and release of a thread, which asks for its id.
__attribute__((noinline)) bool try_lock_asking_id(FutexMutex* m) { return futex_mutex_try_lock_as(m, thread_id()); }
__attribute__((noinline)) void unlock_asking_id(FutexMutex* m) { futex_mutex_unlock_as(m, thread_id()); }
}  // namespace

bool futex_mutex_try_lock(FutexMutex* m) {
  const uint32_t self = t_thread_id;
  if (self == 0) [[unlikely]] return try_lock_asking_id(m);
  return futex_mutex_try_lock_as(m, self);
}

// A free word becomes the caller's id in one exchange; a word that holds the
// caller's id already is a further hold.
bool futex_mutex_try_lock_as(FutexMutex* m, uint32_t self) {
  uint32_t seen = 0;
  if (m->word.compare_exchange_strong(seen, self, std::memory_order_acquire, std::memory_order_relaxed)) return true;
  if ((seen & ~kSleepers) != self) return false;
  m->extra.store(m->extra.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return true;
}

void futex_mutex_lock(FutexMutex* m) {
  const uint32_t self = thread_id();
  if (futex_mutex_try_lock_as(m, self)) return;
  // Mark the word as having sleepers before sleeping, so that the release
  // knows to wake one; whoever takes it this way keeps the mark, since other
  // sleepers may remain.
  uint32_t seen = m->word.load(std::memory_order_relaxed);
  for (;;) {
    if (seen == 0) {
      if (m->word.compare_exchange_weak(seen, self | kSleepers, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    if ((seen & kSleepers) == 0 &&
        !m->word.compare_exchange_weak(seen, seen | kSleepers, std::memory_order_relaxed,
                                       std::memory_order_relaxed)) {
      continue;
    }
    futex_wait(&m->word, seen | kSleepers);
    seen = m->word.load(std::memory_order_relaxed);
  }
}

void futex_mutex_unlock(FutexMutex* m) {
  const uint32_t self = t_thread_id;
  if (self == 0) [[unlikely]] return unlock_asking_id(m);
  futex_mutex_unlock_as(m, self);
}

// The owner's last hold with nobody asleep: its id goes back to 0 in one
// exchange (a word holding another id, or the sleepers mark, refuses it).
// Otherwise the hold count drops, or the word is freed and a sleeper woken.
void futex_mutex_unlock_as(FutexMutex* m, uint32_t self) {
  const uint32_t extra = m->extra.load(std::memory_order_relaxed);
  uint32_t seen = self;
  if (extra == 0 && m->word.compare_exchange_strong(seen, 0, std::memory_order_release, std::memory_order_relaxed)) {
    return;
  }
  if ((m->word.load(std::memory_order_relaxed) & ~kSleepers) != self) return;
  if (extra > 0) {
    m->extra.store(extra - 1, std::memory_order_relaxed);
    return;
  }
  if ((m->word.exchange(0, std::memory_order_release) & kSleepers) != 0) futex_wake_one(&m->word);
}

}  // namespace riroze::platform::posix
