// Linux backend: a recursive mutex on a futex word, for the unit-table
// mutexes and the critical sections. Taking and releasing a free one is one
// atomic operation each way, with no call into the thread library (whose
// recursive mutexes cost several times as much, and whose functions each
// cost a symbol lookup the first time a process calls them).
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze::platform::posix {

// The word is 0 when the mutex is free, otherwise its owner's thread id,
// with kSleepers added while threads may be asleep on it (a thread id never
// reaches that bit). `extra` counts the owner's holds beyond the first; only
// the owner changes it, and a release by another thread, which releases
// nothing, may read it on the way. All zero is the free state.
inline constexpr uint32_t kSleepers = 0x80000000u;
struct FutexMutex {
  std::atomic<uint32_t> word{0};
  std::atomic<uint32_t> extra{0};
};

// Takes the mutex when it is free or already the caller's; false otherwise.
bool futex_mutex_try_lock(FutexMutex* m);
// The same for a caller that knows its thread id already.
bool futex_mutex_try_lock_as(FutexMutex* m, uint32_t self);
// Takes the mutex, sleeping while another thread owns it.
void futex_mutex_lock(FutexMutex* m);
// Releases one hold of the caller's; a thread that does not own the mutex
// releases nothing, as with a recursive mutex of the thread library.
void futex_mutex_unlock(FutexMutex* m);
// futex_mutex_unlock by the thread whose id is `self`.
void futex_mutex_unlock_as(FutexMutex* m, uint32_t self);
// The owner's thread id, 0 when free; and the owner's number of holds.
inline uint32_t futex_mutex_owner(const FutexMutex* m) {
  return m->word.load(std::memory_order_relaxed) & ~kSleepers;
}
inline uint32_t futex_mutex_depth(const FutexMutex* m) {
  return futex_mutex_owner(m) != 0 ? m->extra.load(std::memory_order_relaxed) + 1 : 0;
}

// The calling thread's id, kept by the thread after the first system call.
uint32_t thread_id();

}  // namespace riroze::platform::posix
