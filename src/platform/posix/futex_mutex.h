// Linux backend: a recursive mutex on a futex word, for the unit-table
// mutexes and the critical sections. Taking and releasing a free one is one
// atomic operation each way, with no call into the thread library (whose
// recursive mutexes cost several times as much, and whose functions each
// cost a symbol lookup the first time a process calls them).
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze::platform::posix {

// The word is 0 free, 1 held, 2 held with threads asleep on it. Only the
// owner writes `owner` and `depth`; another thread compares `owner` with its
// own id, which it can only find there when it stored it itself. All zero is
// the free state.
struct FutexMutex {
  std::atomic<uint32_t> word{0};
  std::atomic<uint32_t> owner{0};
  uint32_t depth = 0;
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

// The calling thread's id, kept by the thread after the first system call.
uint32_t thread_id();

}  // namespace riroze::platform::posix
