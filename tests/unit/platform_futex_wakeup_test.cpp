// The Linux backend's mutex with two threads asleep on it at once: the
// release wakes one, and that one, taking the mutex, must leave the sleepers
// mark for the other, whose wake-up would otherwise be lost. The threads are
// known to be asleep from /proc, not from a pause that guesses.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <linux/futex.h>

#include "platform/posix/futex_mutex.h"
#include "platform/threads.h"

namespace {

namespace p = riroze::platform;
using Clock = std::chrono::steady_clock;

// Whether thread `tid` of this process is asleep in a futex wait on `word`.
// The kernel names the system call of a thread only while it is blocked in
// it (a running thread reads "running").
bool asleep_on(uint32_t tid, const void* word) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string number, first;
  if (!(file >> number >> first)) return false;
  return number == std::to_string(SYS_futex) &&
         std::stoull(first, nullptr, 16) == reinterpret_cast<uintptr_t>(word);
}

TEST(PlatformLocks, ReleaseReachesEveryThreadAsleepOnTheMutex) {
  const p::ThreadApi& t = p::native_threads();
  void* mutex = t.mutex_create();
  ASSERT_NE(mutex, nullptr);
  const void* word = &static_cast<p::posix::FutexMutex*>(mutex)->word;
  {
    std::ifstream own("/proc/self/task/" + std::to_string(t.current_thread_id()) + "/syscall");
    ASSERT_TRUE(own.good()) << "the test needs /proc/<pid>/task/<tid>/syscall";
  }

  t.mutex_wait(mutex);
  std::atomic<uint32_t> tids[2] = {0, 0};
  std::atomic<int> took_it{0};
  std::thread waiters[2];
  for (int i = 0; i < 2; ++i) {
    waiters[i] = std::thread([&, i] {
      tids[i] = t.current_thread_id();
      t.mutex_wait(mutex);
      took_it.fetch_add(1);
      t.mutex_release(mutex);
    });
  }

  // A hang detector, not a timing: every wait below ends in milliseconds.
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
  auto both_asleep = [&] {
    for (const std::atomic<uint32_t>& tid : tids) {
      if (tid == 0 || !asleep_on(tid, word)) return false;
    }
    return true;
  };
  while (!both_asleep() && Clock::now() < limit) usleep(1000);
  EXPECT_TRUE(both_asleep()) << "the two waiters never slept on the mutex";

  t.mutex_release(mutex);
  while (took_it < 2 && Clock::now() < limit) usleep(1000);
  EXPECT_EQ(took_it.load(), 2) << "a waiter asleep on the mutex was never woken";

  // A waiter left asleep is woken here, so that the threads can be joined.
  while (took_it < 2) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    usleep(1000);
  }
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(p::posix::futex_mutex_owner(static_cast<p::posix::FutexMutex*>(mutex)), 0u);
  std::free(mutex);  // made with malloc by the backend
}

}  // namespace
