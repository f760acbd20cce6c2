// Locks of the Linux backend: the unit-table mutexes and the critical section
// are recursive and keep other threads out until released as often as taken.
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/threads.h"

namespace {

namespace p = riroze::platform;

// Static storage, used before anything constructs it.
p::CriticalSection g_section;

// The mutex is taken twice and released twice, so the hold count goes 2, 1, 0, and the other
// thread may get in only at 0. The check between the two releases is the one a non-counting lock
// would fail.
TEST(PlatformLocks, MutexIsRecursiveAndExcludesOtherThreads) {
  const p::ThreadApi& t = p::native_threads();
  void* mutex = t.mutex_create();
  ASSERT_NE(mutex, nullptr);
  t.mutex_wait(mutex);
  t.mutex_wait(mutex);  // the owner may take it again
  // Atomic because this thread reads it while the other may be writing it.
  std::atomic<int> other_has_it{0};
  std::thread other([&] {
    t.mutex_wait(mutex);
    other_has_it = 1;
    t.mutex_release(mutex);
  });
  // Time for the other thread to block in mutex_wait. If it starts late the flag just stays 0, so
  // a slow machine cannot fail the check below.
  usleep(50000);
  t.mutex_release(mutex);
  usleep(50000);
  EXPECT_EQ(other_has_it.load(), 0);  // still held once
  t.mutex_release(mutex);
  other.join();
  EXPECT_EQ(other_has_it.load(), 1);
}

TEST(PlatformLocks, MutexTryWaitTakesOnlyAFreeOrOwnMutex) {
  const p::ThreadApi& t = p::native_threads();
  ASSERT_NE(t.mutex_try_wait, nullptr);
  void* mutex = t.mutex_create();
  ASSERT_NE(mutex, nullptr);
  // The probe needs its own thread, since the owner's try would succeed. It releases what it
  // takes, leaving the hold count as it was, and the join makes the plain bool readable here.
  auto other_takes_it = [&] {
    bool taken = false;
    std::thread other([&] {
      taken = t.mutex_try_wait(mutex);
      if (taken) t.mutex_release(mutex);
    });
    other.join();
    return taken;
  };
  ASSERT_TRUE(t.mutex_try_wait(mutex));
  EXPECT_TRUE(t.mutex_try_wait(mutex));  // the owner, again
  EXPECT_FALSE(other_takes_it());
  t.mutex_release(mutex);
  EXPECT_FALSE(other_takes_it());  // still held once
  std::thread stranger([&] { t.mutex_release(mutex); });  // not the owner: no effect
  stranger.join();
  EXPECT_FALSE(other_takes_it());
  t.mutex_release(mutex);
  EXPECT_TRUE(other_takes_it());
}

TEST(PlatformLocks, MutexKeepsCountsExactUnderContention) {
  const p::ThreadApi& t = p::native_threads();
  void* mutex = t.mutex_create();
  ASSERT_NE(mutex, nullptr);
  // Deliberately a plain long: only the mutex guards it. Four threads adding 20000 each give
  // 80000, and a lost update would leave less.
  long counter = 0;
  std::thread threads[4];
  for (std::thread& th : threads) {
    th = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        t.mutex_wait(mutex);
        ++counter;
        t.mutex_release(mutex);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter, 80000);
}

TEST(PlatformLocks, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  auto other_can_enter = [] {
    bool entered = false;
    std::thread other([&] {
      entered = g_section.try_enter();
      if (entered) g_section.leave();
    });
    other.join();
    return entered;
  };
  g_section.enter();
  EXPECT_TRUE(g_section.try_enter());  // the owner enters again
  g_section.leave();
  EXPECT_FALSE(other_can_enter());
  g_section.leave();
  EXPECT_TRUE(other_can_enter());
}

TEST(PlatformLocks, CriticalSectionIsMadeOnceWhenManyThreadsRaceToIt) {
  // No call touches the section before the threads start, so their first enter calls can collide.
  // If two threads ended up with different locks, increments could be lost.
  static p::CriticalSection section;
  long counter = 0;
  std::thread threads[4];
  for (std::thread& th : threads) {
    th = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        section.enter();
        ++counter;
        section.leave();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter, 80000);
}

}  // namespace
