// The lock reset of start-up and exit: it visits only the locks taken since
// the last reset, so every lock must come out free and without holder,
// whichever way it was taken and whatever state it was left in.
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;

constexpr int32_t kOutput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;

bool is_reset(const riroze::LockRecord& lock) {
  return lock.lock_word.load() == 0 && lock.holder.load() == riroze::kNoThread && lock.held.load() == 0 &&
         !lock.hold.mutex_owned.load() && !lock.hold.signals_ignored.load();
}

class UnitsTableLockResetTest : public UnitsTest {};

TEST_F(UnitsTableLockResetTest, EveryLockTakenInAnyWayComesOutFree) {
  for (int32_t mode : {riroze::REENTRANCY_NONE, riroze::REENTRANCY_ASYNCHRONOUS, riroze::REENTRANCY_THREADED}) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    // Left held: a fixed slot, a hash-chain block; a file-node bucket taken
    // and released by a connection in between.
    // Static: the units stay held past this test, pointing at their blocks.
    static uint64_t statement[2];
    static uint64_t other[2];
    UnitBlock* six = nullptr;
    ASSERT_EQ(0, riroze::find_unit(6, kOutput, statement, &six));
    UnitBlock* far = nullptr;
    ASSERT_EQ(0, riroze::find_unit(1000, kOutput, other, &far));
    six->connection_flags = riroze::kDialogueFlags;
    ASSERT_EQ(0, riroze::connect_implicitly(six, "SEQUENTIAL", "UNKNOWN", "FORMATTED"));

    riroze::reset_unit_locks();

    for (int index = 0; index < riroze::kUnitTableSlots; ++index) {
      ASSERT_TRUE(is_reset(riroze::g_unit_table.slots[index].lock)) << "slot " << index;
    }
    for (int index = 0; index < riroze::kFileNodeBuckets; ++index) {
      ASSERT_TRUE(is_reset(riroze::g_file_nodes.buckets[index].lock)) << "bucket " << index;
    }
    EXPECT_EQ(far->lock.lock_word.load(), 0u);
    EXPECT_EQ(far->lock.holder.load(), riroze::kNoThread);
    EXPECT_EQ(far->lock.held.load(), 0u);
    // The mutexes stay owned, as the reset leaves them; the next mode's
    // statements must not meet them.
    forget_mutexes();
  }
}

}  // namespace
}  // namespace units_test
