// The driver's pure pieces: env_flag, the numeric settings, the reentrancy mode
// and the global lock's back-off schedule (run through a fake sleep, no waiting).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "driver/runtime.h"
#include "platform/threads.h"
#include "support/fake_environment.h"
#include "runtime/env_flag.h"

namespace riroze {
namespace {

// Checks env_flag and parse_record_setting against tables of inputs, the reentrancy mode through a
// sequence of calls, and the global lock in its free, held and released-by-another-thread states.
// The held case would sleep for hours, so it swaps in a thread table whose sleep only counts
// requests per duration in g_sleeps. That map and the installed table are process-wide, so the
// test clears one first and takes the other out afterwards.
struct EnvFlagCase {
  const char* value;  // nullptr: unset
  bool expected;
};

class EnvFlagTest : public ::testing::TestWithParam<EnvFlagCase> {};

TEST_P(EnvFlagTest, FollowsTheTruthRule) {
  const EnvFlagCase& c = GetParam();
  test_support::FakeEnvironment env;
  // A null value skips the set, so env_flag meets a variable that is missing from the fake
  // environment.
  if (c.value != nullptr) env.set("KOVA_TEST_FLAG", c.value);
  EXPECT_EQ(env_flag("KOVA_TEST_FLAG"), c.expected) << (c.value ? c.value : "(unset)");
}

// A number counts only if the whole string is digits: "10" is true and "00" false, while "1x", "
// 1" and "-1" are false because of the extra character.
INSTANTIATE_TEST_SUITE_P(
    Values, EnvFlagTest,
    ::testing::Values(EnvFlagCase{nullptr, false}, EnvFlagCase{"", false},
                      EnvFlagCase{"y", true}, EnvFlagCase{"Yes", true},
                      EnvFlagCase{"T", true}, EnvFlagCase{"true", true},
                      EnvFlagCase{"10", true}, EnvFlagCase{"1", true},
                      EnvFlagCase{"0", false}, EnvFlagCase{"00", false},
                      EnvFlagCase{"no", false}, EnvFlagCase{"1x", false},
                      EnvFlagCase{"1a", false}, EnvFlagCase{" 1", false},
                      EnvFlagCase{"-1", false},
                      // Far beyond 64 bits: still "not 0", so true.
                      EnvFlagCase{"000000000000000000000000000000000001", true}));

TEST(EnvFlag, NullNameIsFalse) { EXPECT_FALSE(env_flag(nullptr)); }

struct SettingCase {
  const char* value;
  int kind;  // 0 block size, 1 buffer count, 2 formatted record length
  int32_t expected;
};

// Kind 0 rounds up to a multiple of 512, so "1000" gives 1024 and "  513" also gives 1024. Its
// largest accepted input is 2147467264, itself such a multiple; one more is invalid. Kind 1
// accepts 0 to 127, and kind 2 any value from 0 to 2147483647 without rounding.
TEST(RecordSettings, ParseTable) {
  const SettingCase cases[] = {
      {nullptr, 0, kSettingUnset},   {"1000", 0, 1024},      {"512", 0, 512},
      {"0", 0, 0},                   {"-1", 0, kSettingInvalid},
      {"abc", 0, kSettingInvalid},   {"  513", 0, 1024},     {"+1", 0, 512},
      {"2147467264", 0, 2147467264}, {"2147467265", 0, kSettingInvalid},
      {"99999999999", 0, kSettingInvalid},
      {"", 0, kSettingInvalid},      {"12a", 0, kSettingInvalid},
      {"127", 1, 127},               {"128", 1, kSettingInvalid},
      {"0", 1, 0},                   {"-3", 1, kSettingInvalid},
      {"40", 2, 40},                 {"0", 2, 0},            {"-5", 2, kSettingInvalid},
      {"letters", 2, kSettingInvalid}, {"2147483647", 2, 2147483647},
      {"2147483648", 2, kSettingInvalid},
  };
  for (const SettingCase& c : cases) {
    EXPECT_EQ(parse_record_setting(c.value, c.kind), c.expected)
        << (c.value ? c.value : "(unset)") << " kind " << c.kind;
  }
}

// Each call returns the mode in force before it, so a stored value shows up only in the next
// call's result. The last call stores the threaded mode again, so the test does not leave the
// process in the none mode.
TEST(ReentrancyMode, QueryChangesNothingAndOthersStore) {
  const int32_t query = REENTRANCY_QUERY;
  const int32_t threaded = REENTRANCY_THREADED;
  const int32_t none = REENTRANCY_NONE;
  ASSERT_EQ(set_reentrancy_mode(&threaded), set_reentrancy_mode(&query));
  EXPECT_EQ(set_reentrancy_mode(&query), REENTRANCY_THREADED);
  EXPECT_EQ(set_reentrancy_mode(&none), REENTRANCY_THREADED);
  EXPECT_EQ(set_reentrancy_mode(&query), REENTRANCY_NONE);
  EXPECT_EQ(set_reentrancy_mode(&threaded), REENTRANCY_NONE);
}

// A ThreadApi whose sleep only records what it was asked; without mutexes.
std::map<uint32_t, uint64_t> g_sleeps;  // milliseconds -> count
namespace recording_threads {
uint32_t current_thread_id() { return 7; }
void sleep_ms(uint32_t ms) { ++g_sleeps[ms]; }
void* mutex_create() { return nullptr; }
void mutex_wait(void*) {}
void mutex_release(void*) {}
// A null function pointer under the entry's name, so the table initialiser can use it just like
// the functions above.
constexpr bool (*mutex_try_wait)(void*) = nullptr;
// The include expands to one name per listed call, so each listed call needs a definition of that
// name in this namespace.
const platform::ThreadApi kTable = {
#define RIROZE_THREAD_CALL(type, name, parameters) name,
#include "platform/thread_api.inc"
};
}  // namespace recording_threads
const platform::ThreadApi& kRecordingThreads = recording_threads::kTable;

TEST(GlobalLock, FreeLockIsTakenAtOnceAndReleased) {
  LockWord lock{0};
  EXPECT_EQ(acquire_global_lock(&lock), 0);
  EXPECT_EQ(lock.load(), 1u);
  release_global_lock(&lock);
  EXPECT_EQ(lock.load(), 0u);
}

TEST(GlobalLock, HeldLockGivesUpAfterTheWholeSchedule) {
  g_sleeps.clear();
  platform::set_threads(&kRecordingThreads);
  LockWord lock{1};
  const int result = acquire_global_lock(&lock);
  // Taken out before the checks, so that a failing one cannot leave the recording table installed.
  platform::set_threads(nullptr);
  EXPECT_EQ(result, 152);
  // One sleep after every failed attempt that is a multiple of 100, up to 359900.
  EXPECT_EQ(g_sleeps[0], 899u);      // attempts 100 .. 89900
  // One sleep per 100 attempts: (119900 - 90000) / 100 + 1 = 300.
  EXPECT_EQ(g_sleeps[50], 300u);     // 90000 .. 119900
  EXPECT_EQ(g_sleeps[100], 600u);    // 120000 .. 179900
  EXPECT_EQ(g_sleeps[5250], 1798u);  // 180000 .. 359700
  EXPECT_EQ(g_sleeps[250], 2u);      // 359800, 359900
  // The sum also catches a nonzero sleep of a length not checked above: 300*50 + 600*100 +
  // 1798*5250 + 2*250 = 9515000.
  uint64_t total_ms = 0;
  for (const auto& [ms, count] : g_sleeps) total_ms += ms * count;
  EXPECT_EQ(total_ms, 9515000u);  // 2 h 38 min 35 s of sleep before giving up
}

TEST(GlobalLock, TakenWhenAnotherThreadReleasesIt) {
  LockWord lock{1};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release_global_lock(&lock);
  });
  EXPECT_EQ(acquire_global_lock(&lock), 0);
  releaser.join();
  // The releaser stores its free state only once, so a 1 here was written by the acquiring thread.
  EXPECT_EQ(lock.load(), 1u);
}

}  // namespace
}  // namespace riroze
