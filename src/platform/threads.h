// Threads, sleeping and mutexes. Everything that sleeps or waits goes through
// the table `threads()` so that tests can run long lock schedules at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze::platform {

// The thread API, one member per row of thread_api.inc, where each is described.
struct ThreadApi {
#define RIROZE_THREAD_CALL(type, name, parameters) type(*name) parameters;
#include "platform/thread_api.inc"
};

// The table in force: the native backend by default.
const ThreadApi& threads();
// Installs a replacement table (tests); nullptr restores the native backend.
void set_threads(const ThreadApi* api);
// The native backend's table, which each backend defines.
extern const ThreadApi kNativeThreads;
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
