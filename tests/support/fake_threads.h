// The fake thread table for the unit tests: real mutexes (one std::mutex
// each), thread identifiers counted from 1, and sleeps that can be made
// instant, so that the whole 359999-attempt lock schedule runs in
// milliseconds.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace test_support {

// Installs itself as platform::threads() for its lifetime.
class FakeThreads {
 public:
  explicit FakeThreads(bool instant_sleep);
  ~FakeThreads();
  FakeThreads(const FakeThreads&) = delete;
  FakeThreads& operator=(const FakeThreads&) = delete;

  static FakeThreads* current;
  std::atomic<bool> instant_sleep;  // may be switched while another thread sleeps
  std::atomic<int> sleeps{0};       // sleep_ms calls so far: a thread waiting for a lock
  std::atomic<int> zero_sleeps{0};  // sleep_ms(0) calls among them: yields
  bool no_mutexes = false;          // mutex_create answers null
  std::mutex guard;
  std::vector<std::mutex*> mutexes;
};

}  // namespace test_support
