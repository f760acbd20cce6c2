// Threads, sleeping and mutexes. Everything that sleeps or waits goes through
// the table `threads()` so that tests can run long lock schedules at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze::platform {

struct ThreadApi {
  uint32_t (*current_thread_id)();       // GetCurrentThreadId
  void (*sleep_ms)(uint32_t ms);         // Sleep; 0 yields the processor
  // An unnamed mutex, not initially owned (CreateMutexA); null when none can be made.
  void* (*mutex_create)();
  void (*mutex_wait)(void* mutex);       // WaitForSingleObject without limit
  void (*mutex_release)(void* mutex);    // ReleaseMutex
  // WaitForSingleObject with limit 0: true when the mutex was taken at once.
  // May be null (a table without it): callers then always wait.
  bool (*mutex_try_wait)(void* mutex);
};

const ThreadApi& threads();
void set_threads(const ThreadApi* api);  // nullptr restores the native backend
const ThreadApi& native_threads();

// A recursive critical section in static storage. Constant-initialised, so it
// is usable before any static initialiser has run: the native lock is made by
// the first thread that enters, exactly once.
class CriticalSection {
 public:
  void enter();
  void leave();
  bool try_enter();

 private:
  alignas(16) unsigned char storage_[64] = {};  // the native lock
  std::atomic<uint32_t> state_{0};              // 0 unmade, 1 being made, 2 ready
  void prepare();
};

}  // namespace riroze::platform
