// The unit lookup and its statement lock in each reentrancy mode, the
// preconnected blocks and the hash chains of the unit table.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;
using riroze::find_unit;
using riroze::release_unit;

constexpr int32_t kOutput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;
constexpr int32_t kInput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT;

class UnitsTableLockTest : public UnitsTest {};

constexpr int32_t kAllModes[] = {riroze::REENTRANCY_NONE, riroze::REENTRANCY_ASYNCHRONOUS,
                                 riroze::REENTRANCY_THREADED};

// The holder's second lookup returns 40 and does not wait for itself, in whichever mode the unit
// was taken. Unit 6 has a fixed slot and unit 1000 lives in a hash chain, so both kinds of block
// are covered.
TEST_F(UnitsTableLockTest, SecondStatementOfTheSameThreadGets40InEveryMode) {
  for (int32_t mode : kAllModes) {
    for (int32_t number : {6, 1000}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " unit " << number);
      set_mode(mode);
      uint64_t statement[2] = {0, 0};
      UnitBlock* unit = nullptr;
      ASSERT_EQ(0, find_unit(number, kOutput, statement, &unit));
      EXPECT_EQ(number, unit->unit_number);
      EXPECT_EQ(reinterpret_cast<uint64_t>(unit), statement[1]);

      // The refused lookup must leave its statement block and the output pointer as they were: a
      // statement that got 40 holds nothing and so has nothing to release.
      uint64_t nested[2] = {0, 0};
      UnitBlock* again = nullptr;
      EXPECT_EQ(40, find_unit(number, kInput, nested, &again));
      EXPECT_EQ(nullptr, again);
      EXPECT_EQ(0u, nested[1]);

      release_unit(unit);
      EXPECT_EQ(0u, statement[1]);
      // The statement refused before now takes the unit. The refusal neither counted as a second
      // hold nor broke the first one, since a single release was enough to free the lock.
      ASSERT_EQ(0, find_unit(number, kInput, nested, &again));
      EXPECT_EQ(unit, again);
      release_unit(again);
    }
  }
}

// The first thread releases only after the join, so a lookup that waited for the release would
// never come back here. A caller other than the holder gets 152, where the holder itself would get
// 40.
TEST_F(UnitsTableLockTest, HeldFlagFailsAnotherThreadAtOnceOutsideThreadedMode) {
  for (int32_t mode : {riroze::REENTRANCY_NONE, riroze::REENTRANCY_ASYNCHRONOUS}) {
    for (int32_t number : {5, 700}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " unit " << number);
      set_mode(mode);
      uint64_t statement[2] = {0, 0};
      UnitBlock* unit = nullptr;
      ASSERT_EQ(0, find_unit(number, kInput, statement, &unit));
      int other_result = -1;
      std::thread other([&] {
        uint64_t st[2] = {0, 0};
        UnitBlock* u = nullptr;
        other_result = find_unit(number, kInput, st, &u);
      });
      other.join();
      EXPECT_EQ(152, other_result);
      release_unit(unit);
    }
  }
}

// No mode is set here, so the fixture's starting mode applies. The second thread's lookup has to
// stay inside find_unit while the first thread holds the unit, and then succeed with the same
// block.
TEST_F(UnitsTableLockTest, ThreadedModeMakesASecondThreadWaitUntilRelease) {
  for (int32_t number : {6, 1000}) {
    SCOPED_TRACE(number);
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    ASSERT_EQ(0, find_unit(number, kOutput, statement, &unit));

    std::atomic<bool> returned{false};
    int other_result = -1;
    UnitBlock* other_unit = nullptr;
    std::thread other([&] {
      uint64_t st[2] = {0, 0};
      other_result = find_unit(number, kOutput, st, &other_unit);
      returned = true;
      if (other_result == 0) release_unit(other_unit);
    });
    // Time for the other thread to reach the wait. If it starts late the check still passes, so a
    // slow machine cannot make this check fail, only make it weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned.load());
    release_unit(unit);
    other.join();
    EXPECT_EQ(0, other_result);
    EXPECT_EQ(unit, other_unit);
  }
}

TEST_F(UnitsTableLockTest, ThreadedModeGivesUpWith152WhenTheScheduleRunsOut) {
  threads.instant_sleep = true;
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  ASSERT_EQ(0, find_unit(5, kInput, statement, &unit));
  int other_result = -1;
  std::thread other([&] {
    uint64_t st[2] = {0, 0};
    UnitBlock* u = nullptr;
    other_result = find_unit(5, kInput, st, &u);
  });
  other.join();
  EXPECT_EQ(152, other_result);
  release_unit(unit);
}

// Only its address matters: the tests compare it with the current action to tell the program's own
// handler from SIG_DFL and SIG_IGN.
void test_handler(int) {}

// Reads a signal's action without changing it.
void (*current_action(int signal))(int) {
  // std::signal tells the old action only by installing a new one, so one has to be put in place
  // for a moment. With SIG_IGN a signal that arrives between the two calls is dropped and does not
  // end the process.
  void (*action)(int) = std::signal(signal, SIG_IGN);
  std::signal(signal, action);
  return action;
}

TEST_F(UnitsTableLockTest, AsynchronousModeIgnoresInterruptAndAbortWhileHeld) {
  std::signal(SIGINT, test_handler);
  std::signal(SIGABRT, test_handler);
  struct Case {
    int32_t mode;
    int32_t number;
    bool ignored;
  };
  // The last case is the counterpart: a hold in mode none must leave both handlers in place, so
  // the mode decides and not the hold itself.
  for (const Case& c : {Case{riroze::REENTRANCY_ASYNCHRONOUS, 6, true},
                        Case{riroze::REENTRANCY_ASYNCHRONOUS, 1000, true},
                        Case{riroze::REENTRANCY_NONE, 6, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " unit " << c.number);
    set_mode(c.mode);
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    ASSERT_EQ(0, find_unit(c.number, kOutput, statement, &unit));
    EXPECT_EQ(c.ignored, current_action(SIGINT) == SIG_IGN);
    EXPECT_EQ(c.ignored, current_action(SIGABRT) == SIG_IGN);
    release_unit(unit);
    EXPECT_EQ(&test_handler, current_action(SIGINT));
    EXPECT_EQ(&test_handler, current_action(SIGABRT));
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGABRT, SIG_DFL);
}

// A lock taken inside an asynchronous hold of the same thread finds the two
// signals ignored already: its release leaves them ignored, and the outer
// release gives the program its handlers back. A lock reset forgets a hold it
// wipes out, so the next hold ignores the signals again.
TEST_F(UnitsTableLockTest, NestedAsynchronousHoldsKeepTheSignalsIgnoredUntilTheOuterRelease) {
  std::signal(SIGINT, test_handler);
  std::signal(SIGABRT, test_handler);
  set_mode(riroze::REENTRANCY_ASYNCHRONOUS);
  uint64_t outer_statement[2] = {0, 0};
  uint64_t inner_statement[2] = {0, 0};
  UnitBlock* outer = nullptr;
  UnitBlock* inner = nullptr;
  ASSERT_EQ(0, find_unit(6, kOutput, outer_statement, &outer));
  ASSERT_EQ(0, find_unit(1000, kOutput, inner_statement, &inner));
  EXPECT_EQ(SIG_IGN, current_action(SIGINT));
  release_unit(inner);
  EXPECT_EQ(SIG_IGN, current_action(SIGINT));
  EXPECT_EQ(SIG_IGN, current_action(SIGABRT));
  release_unit(outer);
  EXPECT_EQ(&test_handler, current_action(SIGINT));
  EXPECT_EQ(&test_handler, current_action(SIGABRT));

  ASSERT_EQ(0, find_unit(6, kOutput, outer_statement, &outer));
  riroze::reset_unit_locks();
  // The handler is put back by hand so that the SIG_IGN checked below can only come from the next
  // hold. An action left over from the hold that the reset wiped out would look the same.
  std::signal(SIGINT, test_handler);
  ASSERT_EQ(0, find_unit(5, kInput, inner_statement, &inner));
  EXPECT_EQ(SIG_IGN, current_action(SIGINT));
  release_unit(inner);
  EXPECT_EQ(&test_handler, current_action(SIGINT));
  // The lock reset gave up the outer hold but left the block linked to this
  // frame's statement; unlink it before the frame goes, as the teardown's
  // release would write into it.
  outer->statement = nullptr;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGABRT, SIG_DFL);
}

// The exit handler switches to asynchronous mode while another thread may hold
// a unit taken in threaded mode: the release must still give up the mutex,
// and must not "restore" signal actions it never saved.
TEST_F(UnitsTableLockTest, ReleaseUndoesWhatTheTakeDidWhenTheModeChangedMeanwhile) {
  std::signal(SIGINT, test_handler);
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  ASSERT_EQ(0, find_unit(6, kOutput, statement, &unit));
  set_mode(riroze::REENTRANCY_ASYNCHRONOUS);
  // Changes the action after the take. A release that put back the action in force at the take
  // would bring test_handler back, and the check for SIG_DFL would catch it.
  std::signal(SIGINT, SIG_DFL);
  release_unit(unit);
  EXPECT_EQ(SIG_DFL, current_action(SIGINT));

  // Unit 6 has slot 6 + 5 = 11. Another thread has to try the mutex, since try_lock by a thread
  // that already owns a std::mutex is undefined.
  auto* mutex = static_cast<std::mutex*>(riroze::g_unit_table.slots[11].lock.mutex);
  ASSERT_NE(nullptr, mutex);
  bool free_now = false;
  std::thread other([&] {
    free_now = mutex->try_lock();
    if (free_now) mutex->unlock();
  });
  other.join();
  EXPECT_TRUE(free_now);

  // The opposite change: the take in asynchronous mode ignores the signal, so the release has to
  // give the handler back even though the mode is threaded by then.
  std::signal(SIGINT, test_handler);
  ASSERT_EQ(0, find_unit(6, kOutput, statement, &unit));
  set_mode(riroze::REENTRANCY_THREADED);
  release_unit(unit);
  EXPECT_EQ(&test_handler, current_action(SIGINT));
  std::signal(SIGINT, SIG_DFL);
}

TEST_F(UnitsTableLockTest, ThreadedModeWithoutPlatformMutexStillExcludesOtherThreads) {
  threads.no_mutexes = true;
  threads.instant_sleep = true;
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  ASSERT_EQ(0, find_unit(6, kOutput, statement, &unit));
  int other_result = -1;
  std::thread other([&] {
    uint64_t st[2] = {0, 0};
    UnitBlock* u = nullptr;
    other_result = find_unit(6, kOutput, st, &u);
  });
  other.join();
  EXPECT_EQ(152, other_result);
  release_unit(unit);
  // Taking the unit again shows that the release freed the lock without a platform mutex: a hold
  // left behind would give this thread 40.
  ASSERT_EQ(0, find_unit(6, kOutput, statement, &unit));
  release_unit(unit);
}

TEST_F(UnitsTableLockTest, PreconnectedUnitsAreTheStaticBlocksOfTheirFixedSlots) {
  // Each number maps to slot number + 5, so -4 is slot 1, 0 is slot 5 and 6 is slot 11. The lookup
  // must return the block already there and not make another.
  for (int32_t number : {-4, -3, -2, -1, 0, 5, 6}) {
    SCOPED_TRACE(number);
    UnitBlock* in_slot = riroze::g_unit_table.slots[number + 5].first;
    ASSERT_NE(nullptr, in_slot);
    EXPECT_TRUE(in_slot->static_block);
    EXPECT_EQ(1, in_slot->connection.preconnection());
    EXPECT_FALSE(in_slot->connection.has(riroze::UNIT_OPENED));
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    ASSERT_EQ(0, find_unit(number, kOutput, statement, &unit));
    EXPECT_EQ(in_slot, unit);
    release_unit(unit);
  }
  // Unit 7 has a fixed slot too, 7 + 5 = 12, but nothing is in it until the first lookup makes a
  // block. That block is not static and starts without preconnection or handle.
  EXPECT_EQ(nullptr, riroze::g_unit_table.slots[7 + 5].first);
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  ASSERT_EQ(0, find_unit(7, kOutput, statement, &unit));
  EXPECT_EQ(unit, riroze::g_unit_table.slots[12].first);
  EXPECT_FALSE(unit->static_block);
  EXPECT_EQ(0, unit->connection.preconnection());
  EXPECT_EQ(riroze::platform::kInvalidHandle, unit->connection.handle);
  release_unit(unit);
}

// A variable set to nothing reads as one not set (as on Windows): the unit
// keeps its standard connection.
TEST_F(UnitsTableLockTest, PreconnectionTwoWhenTheUnitsVariableHasAValue) {
  struct Case {
    const char* variable;
    const char* value;
    int32_t unit;
    int expected;
  };
  // A FORT variable counts only for its own unit: FORT6 leaves unit 5 at 1. FOR_READ and FOR_PRINT
  // do not raise the units tried here to 2 either.
  const Case cases[] = {
      {"FORT5", "", 5, 1},          {"FORT5", "answers.txt", 5, 2}, {"FORT6", " ", 6, 1},  // blanks: unset
      {"FORT0", "err.log", 0, 2},   {"FORT6", "out.txt", 5, 1},     {"FOR_READ", "in.txt", -4, 1},
      {"FOR_PRINT", "p.txt", -1, 1}, {"FOR_READ", "in.txt", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << "=\"" << c.value << "\" unit " << c.unit);
    environment({{c.variable, c.value}});
    EXPECT_EQ(c.expected, riroze::g_unit_table.slots[c.unit + 5].first->connection.preconnection());
    // Each row must see only its own variable. Left in place, FORT5 with answers.txt could still
    // give 2 in the later rows for unit 5, which expect 1.
    env.unset(c.variable);
  }
  riroze::preconnect_units();
  EXPECT_EQ(1, riroze::g_unit_table.slots[10].first->connection.preconnection());
}

TEST_F(UnitsTableLockTest, UnitsOutsideTheFixedSlotsLiveInAscendingHashChains) {
  // 100, 621 and 1142 share a bucket; 1000 has one of its own.
  const int bucket = riroze::unit_slot_index(100);
  ASSERT_EQ(bucket, riroze::unit_slot_index(621));
  ASSERT_EQ(bucket, riroze::unit_slot_index(1142));
  ASSERT_NE(bucket, riroze::unit_slot_index(1000));
  // 1142 starts the chain, 100 goes in before it and 621 between the two, so inserting at the head
  // and in the middle are both covered. The second 100 has to find the existing block, or the
  // chain would list it twice.
  for (int32_t number : {1142, 100, 1000, 621, 100}) {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    ASSERT_EQ(0, find_unit(number, kOutput, statement, &unit));
    EXPECT_EQ(number, unit->unit_number);
    release_unit(unit);
  }
  std::vector<int32_t> chain;
  for (UnitBlock* b = riroze::g_unit_table.slots[bucket].first; b != nullptr; b = b->hash_next) {
    chain.push_back(b->unit_number);
  }
  EXPECT_EQ((std::vector<int32_t>{100, 621, 1142}), chain);
}

// A lookup makes no block for an unconnected number below -5: the result is 32, the output stays
// null and the bucket stays empty.
TEST_F(UnitsTableLockTest, UnconnectedUnitBelowMinusFiveGets32) {
  for (int32_t number : {-6, -1000}) {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    EXPECT_EQ(32, find_unit(number, kOutput, statement, &unit));
    EXPECT_EQ(nullptr, unit);
    EXPECT_EQ(nullptr, riroze::g_unit_table.slots[riroze::unit_slot_index(number)].first);
  }
  // The bucket was let go: a later lookup in it is not refused with 152.
  set_mode(riroze::REENTRANCY_NONE);
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  EXPECT_EQ(32, find_unit(-6, kOutput, statement, &unit));
}

}  // namespace
}  // namespace units_test
