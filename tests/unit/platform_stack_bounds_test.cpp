// Linux backend: the stack bounds that the fault handler works out when a
// fault arrives must be the ones the thread library gives for the same thread
// (the main thread's from the process's mappings and the stack limit).
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <thread>

#include "platform/posix/fault_codes.h"

namespace {

uintptr_t library_stack_low() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return reinterpret_cast<uintptr_t>(low);
}

uintptr_t frame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

TEST(PlatformStackBounds, MainThreadLowestAddressMatchesTheThreadLibrary) {
  const uintptr_t expected = library_stack_low();
  ASSERT_NE(expected, 0u);
  EXPECT_EQ(riroze::platform::posix::stack_low_of_faulting_thread(frame()), expected);
}

TEST(PlatformStackBounds, OtherThreadLowestAddressMatchesTheThreadLibrary) {
  uintptr_t expected = 0, computed = 0;
  std::thread other([&] {
    expected = library_stack_low();
    computed = riroze::platform::posix::stack_low_of_faulting_thread(frame());
  });
  other.join();
  ASSERT_NE(expected, 0u);
  EXPECT_EQ(computed, expected);
}

}  // namespace
