// Linux backend: the stack bounds that the fault handler works out when a
// fault arrives must be the ones the thread library gives for the same thread
// (the main thread's from the process's mappings and the stack limit).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Where no /proc is mounted (a container, a chroot), the main thread's bound
// is the same, found from the top of its stack: checked in a child process
// with a mount namespace of its own and an empty file system over /proc.
TEST(PlatformStackBounds, MainThreadLowestAddressWithoutProc) {
  const uintptr_t expected = library_stack_low();
  ASSERT_NE(expected, 0u);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uintptr_t computed = 1;  // 1: no namespace could be made
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && access("/proc/self/maps", F_OK) != 0) {
      computed = riroze::platform::posix::stack_low_of_faulting_thread(frame());
    }
    (void)!write(answer[1], &computed, sizeof computed);
    _exit(0);
  }
  close(answer[1]);
  uintptr_t computed = 0;
  const ssize_t got = read(answer[0], &computed, sizeof computed);
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof computed));
  if (computed == 1) GTEST_SKIP() << "no mount namespace with a file system over /proc here";
  EXPECT_EQ(computed, expected);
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
