// The fake thread table: every entry works on the installed FakeThreads.
#include "fake_threads.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/threads.h"

namespace test_support {

namespace p = riroze::platform;

FakeThreads* FakeThreads::current = nullptr;

namespace {

// Identifiers start at 1 because 0 marks a thread that has not asked yet. The counter outlives
// each FakeThreads, so numbers continue from one instance to the next.
std::atomic<uint32_t> g_next_thread_id{1};
thread_local uint32_t t_thread_id = 0;

uint32_t current_thread_id() {
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

void sleep_ms(uint32_t ms) {
  // Counted before sleeping, so another thread can see that this one has begun to wait.
  FakeThreads::current->sleeps.fetch_add(1);
  if (ms == 0) FakeThreads::current->zero_sleeps.fetch_add(1);
  if (FakeThreads::current->instant_sleep) return;
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    // Every nonzero request sleeps 1 ms, so 500 ms passes as 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void* mutex_create() {
  FakeThreads& t = *FakeThreads::current;
  if (t.no_mutexes) return nullptr;
  std::lock_guard<std::mutex> lock(t.guard);
  // Allocated singly, so handed-out pointers stay valid when the vector grows.
  t.mutexes.push_back(new std::mutex);
  return t.mutexes.back();
}

void mutex_wait(void* mutex) { static_cast<std::mutex*>(mutex)->lock(); }
void mutex_release(void* mutex) { static_cast<std::mutex*>(mutex)->unlock(); }
bool mutex_try_wait(void* mutex) { return static_cast<std::mutex*>(mutex)->try_lock(); }

const p::ThreadApi kFakeThreads = {
#define RIROZE_THREAD_CALL(type, name, parameters) name,
#include "platform/thread_api.inc"
};

}  // namespace

FakeThreads::FakeThreads(bool instant) : instant_sleep(instant) {
  current = this;
  p::set_threads(&kFakeThreads);
}

FakeThreads::~FakeThreads() {
  // The table goes first, since its entries dereference current; the mutexes must be unlocked and
  // out of use by now.
  p::set_threads(nullptr);
  current = nullptr;
  for (std::mutex* m : mutexes) delete m;
}

}  // namespace test_support
