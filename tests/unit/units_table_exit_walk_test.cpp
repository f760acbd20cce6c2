// The exit-time walk over the unit table: its order and cursors, units it
// cannot hold, the stall guard, and the release of each unit after it.
#include <thread>
#include <tuple>

#include "units/connection/close_unit.h"
#include "units/connection/connection.h"
#include "units/table/exit_walk.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;
using riroze::next_unit_at_exit;

constexpr int32_t kOutput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;

// The outcome of one call of the walk as a single value, so that a test states result, unit and
// cursor in one comparison.
struct Step {
  int result;
  int32_t unit;  // 0 for none
  int32_t cursor;
  bool operator==(const Step& o) const {
    return result == o.result && unit == o.unit && cursor == o.cursor;
  }
};

// Lets a failed comparison print the three fields by name instead of the raw bytes of the Step.
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{result " << s.result << ", unit " << s.unit << ", cursor " << s.cursor << "}";
}

class UnitsTableExitWalkTest : public UnitsTest {
 protected:
  // Looking a unit up makes its block when it has none. Each is released at once, so the walk
  // later meets blocks that nobody holds.
  void create_units(std::initializer_list<int32_t> numbers) {
    for (int32_t number : numbers) {
      uint64_t statement[2] = {0, 0};
      UnitBlock* unit = nullptr;
      ASSERT_EQ(0, riroze::find_unit(number, kOutput, statement, &unit));
      riroze::release_unit(unit);
    }
  }
  // One call of the walk; a unit handed out is released again unchanged.
  static Step step(int32_t cursor) {
    UnitBlock* unit = nullptr;
    int32_t next = 0;
    const int result = next_unit_at_exit(cursor, &unit, &next);
    // The number is read before the release. Unit 0 exists as well and would look like no unit
    // here; it is handed out from cursor 4, where no case starts.
    Step s{result, unit != nullptr ? unit->unit_number : 0, next};
    if (unit != nullptr) riroze::release_unit(unit);
    return s;
  }
};

TEST_F(UnitsTableExitWalkTest, WalksFixedSlotsThenHashChainsAndReleasesEveryUnit) {
  create_units({1000, 621, 7, 100});
  set_mode(riroze::REENTRANCY_ASYNCHRONOUS);
  std::vector<std::pair<int32_t, int32_t>> seen;  // unit, cursor
  int32_t cursor = -1;
  // Eleven units take twelve calls; the bound ends the test if the cursor never reaches the end.
  for (int guard = 0; guard < 50; ++guard) {
    UnitBlock* unit = nullptr;
    int32_t next = 0;
    ASSERT_EQ(0, next_unit_at_exit(cursor, &unit, &next));
    if (unit == nullptr) {
      // -1 also starts a walk, so the end is told by the null unit; passing this cursor on would
      // begin again.
      EXPECT_EQ(-1, next);
      break;
    }
    // Noted before the release, which can free the block.
    seen.emplace_back(unit->unit_number, next);
    EXPECT_EQ(0, riroze::release_unit_at_exit(unit));
    cursor = next;
  }
  // Each cursor is the unit number plus 5. Units -4 to 0, 5 and 6 are in the table without being
  // created here, and 1 to 4 have no block, so the cursor goes from 5 to 10. Units 100 and 621
  // share a chain and come in ascending order although 621 was made first.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {-4, 1}, {-3, 2}, {-2, 3}, {-1, 4}, {0, 5}, {5, 10}, {6, 11},
      {7, 12}, {100, 105}, {621, 626}, {1000, 1005}};
  EXPECT_EQ(expected, seen);

  // Slot 12 is unit 7 (7 + 5), whose block is gone after its release; slot 11, unit 6, keeps its
  // block.
  EXPECT_EQ(nullptr, riroze::g_unit_table.slots[12].first);
  EXPECT_EQ(nullptr, riroze::g_unit_table.slots[riroze::unit_slot_index(100)].first);
  EXPECT_EQ(nullptr, riroze::g_unit_table.slots[riroze::unit_slot_index(1000)].first);
  EXPECT_NE(nullptr, riroze::g_unit_table.slots[11].first);
}

TEST_F(UnitsTableExitWalkTest, FixedUnitsItCannotHoldGiveTheNextCursor) {
  set_mode(riroze::REENTRANCY_ASYNCHRONOUS);
  uint64_t statement[2] = {0, 0};
  UnitBlock* own = nullptr;
  ASSERT_EQ(0, riroze::find_unit(5, kOutput, statement, &own));
  std::atomic<bool> held{false}, done{false};
  std::thread other([&] {
    uint64_t st[2] = {0, 0};
    UnitBlock* u = nullptr;
    if (riroze::find_unit(6, kOutput, st, &u) != 0) return;
    held = true;
    while (!done) std::this_thread::yield();
    riroze::release_unit(u);
  });
  while (!held) std::this_thread::yield();

  struct Case {
    int32_t cursor;
    Step expected;
  };
  // A unit that cannot be held gives the cursor passed in plus one, not its own slot: from 5 the
  // walk runs into unit 5 in slot 10, yet returns 6. Result 40 means the calling thread holds the
  // unit, 152 that another thread does.
  const Case cases[] = {
      {5, {40, 0, 6}},    // unit 5 held by the walking thread itself
      {9, {40, 0, 10}},
      {10, {152, 0, 11}},  // unit 6 held by another thread
      {11, {0, 0, -1}},
      {-1, {0, -4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    EXPECT_EQ(c.expected, step(c.cursor));
  }
  // Set only after the last case, since the 152 case needs unit 6 still held.
  done = true;
  other.join();
  riroze::release_unit(own);
}

TEST_F(UnitsTableExitWalkTest, HashUnitsItCannotHoldGiveTheCursorOfTheBucketsLowestUnit) {
  // The numbers lie 521 apart.
  create_units({100, 621, 1142});  // one bucket
  set_mode(riroze::REENTRANCY_ASYNCHRONOUS);
  // The statement blocks outlive their statements: a held unit points at its block.
  uint64_t statements[2][2] = {};
  int used = 0;
  // Each call takes the next row of statements, so a test with more than two holds needs a larger
  // array.
  const auto hold = [&](int32_t number) {
    UnitBlock* unit = nullptr;
    EXPECT_EQ(0, riroze::find_unit(number, kOutput, statements[used++], &unit));
    return unit;
  };

  UnitBlock* lowest = hold(100);
  // Cursor 11 is past the last fixed slot in use, so the walk enters the bucket at its lowest
  // unit, 100. Being held, it gives 105, from which the next call carries on to 621.
  EXPECT_EQ((Step{40, 0, 105}), step(11));
  EXPECT_EQ((Step{0, 621, 626}), step(105));
  riroze::release_unit(lowest);

  // Met while continuing the chain of the unit handed out last, a unit of the
  // walking thread is handed out like any other.
  UnitBlock* middle = hold(621);
  EXPECT_EQ((Step{0, 100, 105}), step(11));
  UnitBlock* unit = nullptr;
  int32_t next = 0;
  // Called directly because step would release the unit and return only its number, while the
  // block itself is compared here.
  EXPECT_EQ(0, next_unit_at_exit(105, &unit, &next));
  EXPECT_EQ(middle, unit);
  EXPECT_EQ(626, next);
  riroze::release_unit(middle);

  std::atomic<bool> held{false}, done{false};
  std::thread other([&] {
    uint64_t st[2] = {0, 0};
    UnitBlock* u = nullptr;
    if (riroze::find_unit(1142, kOutput, st, &u) != 0) return;
    held = true;
    while (!done) std::this_thread::yield();
    riroze::release_unit(u);
  });
  while (!held) std::this_thread::yield();
  // Unit 1142 is the one refused, but the cursor goes back to 105, for unit 100, rather than on to
  // 1147.
  EXPECT_EQ((Step{152, 0, 105}), step(626));
  done = true;
  other.join();
}

// The first call with 104 sets the cursor to compare with and the next four still return 0; the
// fifth repeat, results[6], returns 2. After that even a fresh start from -1 returns 2.
TEST_F(UnitsTableExitWalkTest, StallGuardGivesUpAfterTheSameCursorFiveTimesInARow) {
  // The guard stays tripped for the rest of the process: run it in a child.
  EXPECT_EXIT(
      {
        int results[7];
        results[0] = step(-1).result;
        for (int i = 1; i < 7; ++i) results[i] = step(104).result;
        const bool ok = results[0] == 0 && results[1] == 0 && results[5] == 0 &&
                        results[6] == 2 && step(-1).result == 2;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Eight calls are more than the six that trip the guard with cursor 104, so -1 must be exempt from
// the count.
TEST_F(UnitsTableExitWalkTest, RepeatedMinusOneNeverStalls) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ((Step{0, -4, 1}), step(-1));
}

TEST_F(UnitsTableExitWalkTest, ReleaseAtExitReturnsStaticBlocksToPendingAndFreesOthers) {
  environment({{"FORT6", "out.txt"}});
  create_units({100, 621, 1142});
  set_mode(riroze::REENTRANCY_NONE);
  UnitBlock* unit = nullptr;
  int32_t next = 0;
  // Cursor 10 belongs to unit 5, so the walk goes on at slot 11, unit 6.
  ASSERT_EQ(0, next_unit_at_exit(10, &unit, &next));
  ASSERT_EQ(6, unit->unit_number);
  ASSERT_EQ(2, unit->connection.preconnection());
  ASSERT_EQ(0, riroze::connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED"));
  unit->marks.closing_at_exit = true;
  ASSERT_EQ(0, riroze::close_unit(unit));
  EXPECT_EQ(0, riroze::release_unit_at_exit(unit));
  // The block may still be read after its release because it is static and stays in slot 11. Its
  // preconnection goes from 2 back to 1, pending, with the connection and the file name cleared.
  EXPECT_EQ(1, unit->connection.preconnection());
  EXPECT_FALSE(unit->connection.has(riroze::UNIT_OPENED));
  EXPECT_EQ(nullptr, unit->connection.file_name);
  EXPECT_EQ(unit, riroze::g_unit_table.slots[11].first);
  // The released unit must be found again by a thread that never held it.
  std::thread other([] {
    uint64_t st[2] = {0, 0};
    UnitBlock* u = nullptr;
    EXPECT_EQ(0, riroze::find_unit(6, kOutput, st, &u));
    riroze::release_unit(u);
  });
  other.join();

  ASSERT_EQ(0, next_unit_at_exit(105, &unit, &next));
  ASSERT_EQ(621, unit->unit_number);
  EXPECT_EQ(0, riroze::release_unit_at_exit(unit));
  // 621 sat between the other two, so this also shows that the chain is joined up again around a
  // freed block.
  std::vector<int32_t> chain;
  for (UnitBlock* b = riroze::g_unit_table.slots[riroze::unit_slot_index(100)].first; b != nullptr;
       b = b->hash_next) {
    chain.push_back(b->unit_number);
  }
  EXPECT_EQ((std::vector<int32_t>{100, 1142}), chain);
}

}  // namespace
}  // namespace units_test
