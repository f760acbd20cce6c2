// The exit-time walk over the unit table: hands out every unit once, held as
// a statement holds it, in slot order (fixed slots, then the hash buckets with
// their chains in ascending unit order), and releases each unit after its close.
#include <atomic>
#include <cstdlib>

#include "runtime/diagnostic_numbers.h"
#include "units/table/exit_walk.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

constexpr int kWalkStalled = 2;

// The stall guard: the last cursor given and how many more times it may be
// given again. Only the exit handler walks, and it never lets two walks run
// at once, so the pair needs no lock.
int32_t g_last_cursor = -2;
int32_t g_countdown = 4;

// The walk's cursor of a unit: unit + 5. Units below -5, whose cursor would be
// their number, never exist: the lookup makes no block for them.
int32_t unit_cursor(int32_t unit) { return unit + 5; }

// A preconnected block that no connection has reached since start-up or since
// its connection was undone is already what its close and release at exit
// would leave: no name, buffer, node or handle of its own, its default
// connection pending. Looked at under the slot's lock word, taken and given
// back at once, so a block that a statement holds or is connecting never
// counts as untouched.
bool untouched_preconnected_block(UnitSlot& slot) {
  if (slot.lock.lock_word.exchange(1, std::memory_order_acquire) != 0) return false;
  const UnitBlock* unit = slot.first;
  const bool untouched = unit != nullptr && unit->static_block && unit->connection.preconnection() == 1 &&
                         !unit->connection.has(UNIT_OPENED) && unit->connection.file_name == nullptr &&
                         unit->record.buffer == nullptr && unit->connection.file_node == nullptr &&
                         unit->connection.handle == platform::kInvalidHandle;
  release_global_lock(&slot.lock.lock_word);
  return untouched;
}

// The first unit held in the fixed slots after `cursor` (from -1 to 104).
// Returns 1 when the fixed slots are exhausted and the walk goes on in the
// hash buckets.
int walk_fixed_slots(int32_t cursor, UnitBlock** unit, int32_t* new_cursor) {
  for (int index = cursor + 1; index < kUnitFixedSlots; ++index) {
    UnitSlot& slot = g_unit_table.slots[index];
    if (slot.first == nullptr) continue;
    LockRecord& lock = slot.lock;
    if (held_by_caller(lock)) {
      *new_cursor = cursor + 1;
      return DIAG_UNIT_ALREADY_HELD;
    }
    if (take_lock(lock) != 0) {
      *new_cursor = cursor + 1;
      return DIAG_LOCK_UNRESOLVED;
    }
    if (slot.first == nullptr) {
      drop_lock(lock);
      continue;
    }
    *unit = slot.first;
    *new_cursor = index;
    return 0;
  }
  return 1;
}

// The first unit held from bucket `first_bucket` on. With `resume` the walk
// continues the chain of unit `after` in that bucket. Lock failures and units
// the caller holds report the cursor of the bucket's lowest unit; a unit the
// caller holds met while continuing a chain is handed out as it is, already
// held by the caller.
int walk_buckets(int first_bucket, bool resume, int32_t after, UnitBlock** unit,
                 int32_t* new_cursor) {
  if (!g_units_chained.load(std::memory_order_acquire)) {
    *new_cursor = -1;
    return 0;
  }
  for (int index = first_bucket; index < kUnitTableSlots; ++index) {
    UnitSlot& bucket = g_unit_table.slots[index];
    UnitBlock* head = bucket.first;
    if (head == nullptr) continue;
    const bool continuing = resume && index == first_bucket;
    LockRecord& bucket_lock = bucket.lock;
    if (take_lock(bucket_lock) != 0) {
      *new_cursor = unit_cursor(head->unit_number);
      return DIAG_LOCK_UNRESOLVED;
    }
    UnitBlock* block = bucket.first;
    if (block == nullptr) {
      drop_lock(bucket_lock);
      continue;
    }
    const int32_t lowest = unit_cursor(block->unit_number);
    if (continuing) {
      while (block != nullptr && block->unit_number <= after) block = block->hash_next;
    }
    if (block == nullptr) {
      drop_lock(bucket_lock);
      continue;
    }
    LockRecord& unit_lock = block->lock;
    const bool own = held_by_caller(unit_lock);
    drop_lock(bucket_lock);
    if (own && !continuing) {
      *new_cursor = lowest;
      return DIAG_UNIT_ALREADY_HELD;
    }
    if (!own && take_lock(unit_lock) != 0) {
      *new_cursor = lowest;
      return DIAG_LOCK_UNRESOLVED;
    }
    *unit = block;
    *new_cursor = unit_cursor(block->unit_number);
    return 0;
  }
  *new_cursor = -1;
  return 0;
}

}  // namespace

// One step of the walk. The cursor is -1 before the first unit, else a unit's
// (unit_cursor). Result 0 with a held unit and its cursor, 0 with no unit and
// cursor -1 at the end, 40 or 152 with the cursor to go on from, 2 when the
// walk stalls on one cursor or is given one below -1, which no unit has.
int next_unit_at_exit(int32_t cursor, UnitBlock** unit, int32_t* new_cursor) {
  *unit = nullptr;
  *new_cursor = cursor;
  if (g_countdown < 1) return kWalkStalled;
  if (cursor == g_last_cursor && cursor != -1) {
    --g_countdown;
  } else {
    g_countdown = 4;
  }
  g_last_cursor = cursor;

  if (cursor < -1) return kWalkStalled;
  if (cursor < kUnitFixedSlots) {
    const int result = walk_fixed_slots(cursor, unit, new_cursor);
    if (result != 1) return result;
    return walk_buckets(kUnitFixedSlots, false, 0, unit, new_cursor);
  }
  const int32_t after = cursor - 5;
  return walk_buckets(unit_slot_index(after), true, after, unit, new_cursor);
}

// The exit handler passes over the untouched preconnected blocks instead of
// holding and releasing each (which, in asynchronous mode, sets and restores
// two signal actions for nothing).
int32_t cursor_past_untouched_blocks(int32_t cursor) {
  if (cursor < -1 || cursor >= kUnitFixedSlots) return cursor;
  int32_t index = cursor + 1;
  while (index < kUnitFixedSlots && (g_unit_table.slots[index].first == nullptr ||
                                      untouched_preconnected_block(g_unit_table.slots[index]))) {
    ++index;
  }
  return index - 1;
}

// A preconnected block goes back to its pending default connection and is
// let go; any other block leaves its slot or chain and is freed, except a
// block of a hash chain that another thread waits for: that one stays in its
// chain, closed, for the waiting thread to take. 0, or 152 when the bucket of
// a hash unit cannot be held to unlink it.
int release_unit_at_exit(UnitBlock* unit) {
  if (unit == nullptr) return 0;
  detach_file_node(unit);
  free_unit_storage(unit);
  const int32_t number = unit->unit_number;
  if (unit->static_block) {
    clear_connection_fields(unit);
    release_unit(unit);
    return 0;
  }
  UnitSlot& slot = g_unit_table.slots[unit_slot_index(number)];
  if (number >= -5 && number <= 99) {
    slot.first = nullptr;
    release_unit(unit);
    std::free(unit);
    return 0;
  }
  LockRecord& bucket_lock = slot.lock;
  if (take_lock(bucket_lock) != 0) return DIAG_LOCK_UNRESOLVED;
  // A thread counts itself as waiting while it holds the bucket, so under the
  // bucket's lock the count is final: a thread that comes later no longer
  // finds the block in the chain.
  // Acquire: pairs with the release of a waiter that gave up, so that its
  // count is written before the block is freed.
  const bool awaited = unit->lock_waiters.load(std::memory_order_acquire) != 0;
  if (awaited) {
    // The block stays, unconnected as a failed connection leaves it. Emptied
    // under the bucket's lock: the emptying rewrites the unit number, which
    // the chain's searches read.
    clear_connection_fields(unit);
  } else {
    UnitBlock** link = &slot.first;
    while (*link != nullptr && *link != unit) link = &(*link)->hash_next;
    if (*link == unit) *link = unit->hash_next;
  }
  drop_lock(bucket_lock);
  release_unit(unit);
  if (!awaited) std::free(unit);
  return 0;
}

}  // namespace riroze
