// The exit walk against the other thread: which lookups give the exit handler
// units to walk, a second walk while the first is under way, and a block of
// a hash chain that another thread waits for while the walk releases it.
#include <atomic>
#include <thread>

#include "units/connection/connection.h"
#include "units/table/exit_walk.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;

constexpr int32_t kOutput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;

class UnitsTableExitWalkThreadsTest : public UnitsTest {
 protected:
  UnitsTableExitWalkThreadsTest() { files.add_file("/fake/dir/fort.20"); }

  static UnitBlock* hold(int32_t number, uint64_t* statement) {
    UnitBlock* unit = nullptr;
    EXPECT_EQ(0, riroze::find_unit(number, kOutput, statement, &unit));
    return unit;
  }
  static void look_up(int32_t number) {
    uint64_t statement[2] = {0, 0};
    riroze::release_unit(hold(number, statement));
  }
  static uint32_t units_created() { return riroze::g_runtime.units_created.load(); }
  // Exit status of the child: 0 when the second call returned at once and
  // the one walk closed unit 20 and released unit 30.
  int walk_with_a_second_call() {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = hold(20, statement);
    if (riroze::connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED") != 0) return 10;
    riroze::release_unit(unit);
    std::atomic<bool> second_returned{false};
    files.on_close = [&second_returned](Handle) {
      std::thread other([&second_returned] {
        look_up(30);
        riroze::exit_handler();
        second_returned = true;
      });
      other.join();
    };
    riroze::exit_handler();
    const bool one_walk = second_returned && files.closed.size() == 1 &&
                          riroze::g_unit_table.slots[30 + 5].first == nullptr;
    return one_walk ? 0 : 11;
  }
  static bool in_chain(int32_t number, const UnitBlock* block) {
    for (UnitBlock* b = riroze::g_unit_table.slots[riroze::unit_slot_index(number)].first;
         b != nullptr; b = b->hash_next) {
      if (b == block) return true;
    }
    return false;
  }
};

TEST_F(UnitsTableExitWalkThreadsTest, OnlyANewBlockOrAConnectionGivesTheExitHandlerUnits) {
  struct Case {
    const char* what;
    int32_t unit;
    bool connect;
    uint32_t created;
  };
  const Case cases[] = {
      {"a preconnected unit looked up", 5, false, 0},
      {"a new unit of a fixed slot", 7, false, 1},
      {"the same unit again", 7, false, 0},
      {"a new unit of a hash chain", 1000, false, 1},
      {"the same unit again", 1000, false, 0},
      {"a preconnected unit connected", 6, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    riroze::g_runtime.units_created.store(0);
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = hold(c.unit, statement);
    if (c.connect) {
      EXPECT_EQ(0, riroze::connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED"));
    }
    riroze::release_unit(unit);
    EXPECT_EQ(c.created, units_created());
  }
}

TEST_F(UnitsTableExitWalkThreadsTest, ACallFromAnotherThreadDuringTheWalkDoesNotWalkAgain) {
  // Unit 20 is closed by the walk; while its handle closes, another thread
  // makes unit 30 and calls the exit handler. A second walk would meet unit
  // 20 held by the first and end the process with diagnostic 8. The exit
  // handler's work lasts for the process, so the case runs in a child.
  EXPECT_EXIT(std::_Exit(walk_with_a_second_call()), testing::ExitedWithCode(0), "");
}

TEST_F(UnitsTableExitWalkThreadsTest, TheWalkNeverFreesAHashBlockThatAnotherThreadWaitsFor) {
  look_up(1000);
  // The walk holds unit 1000, as it does while it closes it.
  UnitBlock* walked = nullptr;
  int32_t next = 0;
  ASSERT_EQ(0, riroze::next_unit_at_exit(104, &walked, &next));
  ASSERT_NE(nullptr, walked);
  ASSERT_EQ(1000, walked->unit_number);

  std::atomic<bool> started{false};
  std::atomic<int> found{-1};
  UnitBlock* taken = nullptr;
  std::thread waiter([&] {
    uint64_t statement[2] = {0, 0};
    started = true;
    found = riroze::find_unit(1000, kOutput, statement, &taken);
    if (found == 0) riroze::release_unit(taken);
  });
  // The other thread waits for the block's lock once it sleeps in the lock schedule.
  while (!started || threads.sleeps.load() == 0) std::this_thread::yield();

  EXPECT_EQ(0, riroze::release_unit_at_exit(walked));
  // A thread that waits for a freed block would wait for the whole schedule.
  threads.instant_sleep = true;
  waiter.join();

  EXPECT_EQ(0, found.load());
  // The block stays in its chain, unconnected, and the waiting thread got it.
  ASSERT_TRUE(in_chain(1000, walked));
  EXPECT_EQ(walked, taken);
  EXPECT_EQ(1000, walked->unit_number);
  EXPECT_FALSE(walked->connection.has(riroze::UNIT_OPENED));
}

}  // namespace
}  // namespace units_test
