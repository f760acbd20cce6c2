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
// The table installed with set_threads, or null while the native backend serves.
const ThreadApi* installed_threads();

// Three entries of the native table, callable directly: a statement's unit
// lock, taken and released while no table is installed, calls them without
// going through the table, so that a build optimised across files inlines
// them. They do what the table's current_thread_id, mutex_try_wait and
// mutex_release do; `self` is the caller's id, asked once per lock taken
// (the release is given the id that the hold recorded).
uint32_t native_thread_id();
bool native_mutex_try_wait(void* mutex, uint32_t self);
void native_mutex_release(void* mutex, uint32_t self);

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
