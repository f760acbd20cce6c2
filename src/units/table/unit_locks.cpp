// The statement lock of units: the lock protocol of each reentrancy mode, the
// unit lookup that holds a unit for one statement, and its release.
#include <csignal>
#include <cstdlib>

#include "diagnostics/diagnostics.h"
#include "platform/threads.h"
#include "units/connection/device_names.h"
#include "units/records/record_buffer.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

uint32_t calling_thread() { return platform::threads().current_thread_id(); }

// The rest of the protocol of every mode, after the first step
// (take_uncontended) found the lock taken or its mutex not yet made.
int take_lock_by_protocol(LockRecord& lock, const platform::ThreadApi& threads) {
  HoldValue taken{};
  // Relaxed: see take_uncontended.
  const int32_t mode = g_runtime.reentrancy_mode.load(std::memory_order_relaxed);
  if (mode == REENTRANCY_THREADED) {
    if (acquire_global_lock(&lock.lock_word) != 0) return DIAG_LOCK_UNRESOLVED;
    if (lock.mutex == nullptr) lock.mutex = threads.mutex_create();
    void* const mutex = lock.mutex;
    release_global_lock(&lock.lock_word);
    // A platform without a mutex leaves the lock word as the only guard.
    if (mutex != nullptr) {
      threads.mutex_wait(mutex);
      taken.mutex_owned = true;
    }
    if (acquire_global_lock(&lock.lock_word) != 0) {
      if (taken.mutex_owned) threads.mutex_release(mutex);
      return DIAG_LOCK_UNRESOLVED;
    }
  } else {
    if (lock.lock_word.exchange(1, std::memory_order_acquire) != 0) return DIAG_LOCK_UNRESOLVED;
    // A lock taken inside a hold of the same thread that has the signals
    // ignored already leaves them alone: saving the ignore action only to
    // put it back would change nothing. Relaxed: only the thread that set
    // g_signals_ignored_by can find its own id there.
    if (mode == REENTRANCY_ASYNCHRONOUS &&
        g_signals_ignored_by.load(std::memory_order_relaxed) != threads.current_thread_id()) {
      taken.saved_interrupt = std::signal(SIGINT, SIG_IGN);
      taken.saved_abort = std::signal(SIGABRT, SIG_IGN);
      taken.signals_ignored = true;
      uint32_t none = kNoThread;
      g_signals_ignored_by.compare_exchange_strong(none, threads.current_thread_id(), std::memory_order_relaxed);
    }
  }
  note_lock_taken(lock);
  lock.set_hold(&taken, threads.current_thread_id());
  return 0;
}

UnitBlock* new_block(int32_t unit) {
  auto* block = static_cast<UnitBlock*>(std::calloc(1, sizeof(UnitBlock)));
  if (block == nullptr) return nullptr;
  block->unit_number = unit;
  if (unit >= -5 && unit <= 99) block->slot_lock = &g_unit_table.slots[unit + 5].lock;
  block->lock.holder.store(kNoThread, std::memory_order_relaxed);  // not yet shared
  block->connection.handle = platform::kInvalidHandle;
  return block;
}

// The rest of take_lock for a fixed slot whose first step failed (another
// thread holds it, or its mutex is not yet made), after the test for a
// caller that holds it already.
__attribute__((noinline)) int take_slot_by_protocol(LockRecord& lock) {
  if (held_by_caller(lock)) return DIAG_UNIT_ALREADY_HELD;
  if (take_lock_by_protocol(lock, platform::threads()) != 0) return DIAG_LOCK_UNRESOLVED;
  return 0;
}

// Holds the fixed slot of a unit from -5 to 99, entering a fresh block when the
// slot has none. Sets *existed when the block was there before.
inline int hold_fixed_unit(int32_t unit, UnitBlock** out, bool* existed) {
  UnitSlot& slot = g_unit_table.slots[unit + 5];
  if (take_uncontended(slot.lock)) {
    note_slot_lock_taken(unit + 5);
  } else {
    const int taken = take_slot_by_protocol(slot.lock);
    if (taken != 0) return taken;
  }
  *existed = slot.first != nullptr;
  if (slot.first == nullptr) {
    slot.first = new_block(unit);
    if (slot.first == nullptr) {
      drop_lock(slot.lock);
      return DIAG_NO_MEMORY;
    }
  }
  *out = slot.first;
  return 0;
}

// Finds a unit of a hash chain under a short hold of its bucket, creating a
// missing unit from 100 upward in ascending order, then holds the block
// through its own lock fields. The bucket is let go before the block is
// waited for, so that a thread holding the block can still use the bucket.
__attribute__((noinline)) int hold_hash_unit(int32_t unit, UnitBlock** out, bool* existed) {
  UnitSlot& bucket = g_unit_table.slots[unit_slot_index(unit)];
  LockRecord& bucket_lock = bucket.lock;
  if (take_lock(bucket_lock) != 0) return DIAG_LOCK_UNRESOLVED;
  UnitBlock** link = &bucket.first;
  while (*link != nullptr && (*link)->unit_number < unit) link = &(*link)->hash_next;
  UnitBlock* block = (*link != nullptr && (*link)->unit_number == unit) ? *link : nullptr;
  *existed = block != nullptr;
  if (block == nullptr) {
    if (unit < -5) {
      drop_lock(bucket_lock);
      return DIAG_INVALID_UNIT;
    }
    block = new_block(unit);
    if (block == nullptr) {
      drop_lock(bucket_lock);
      return DIAG_NO_MEMORY;
    }
    block->hash_next = *link;
    *link = block;
    g_units_chained.store(true, std::memory_order_release);
  }
  if (held_by_caller(block->lock)) {
    drop_lock(bucket_lock);
    return DIAG_UNIT_ALREADY_HELD;
  }
  // Counted, under the bucket's lock, as waiting for the block until its lock
  // is taken or given up: the exit walk frees no block that a thread waits for.
  // The count is raised under the bucket's lock, which orders it for the
  // walk (relaxed); it is lowered without that lock, so with release, for the
  // walk's acquire load before it frees the block.
  block->lock_waiters.fetch_add(1, std::memory_order_relaxed);
  drop_lock(bucket_lock);
  const int taken = take_lock(block->lock);
  block->lock_waiters.fetch_sub(1, std::memory_order_release);
  if (taken != 0) return DIAG_LOCK_UNRESOLVED;
  *out = block;
  return 0;
}

bool is_output_statement(int32_t kind) { return kind == STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT; }

}  // namespace

// Settles what an earlier statement left behind: a waiting non-advancing
// record, or the handle of a unit named CON that follows the direction of
// each statement.
void settle_earlier_statement(UnitBlock* unit, int32_t kind) {
  FileNode* node = unit->connection.file_node;
  if (unit->connection.has(UNIT_FORMATTED) && node != nullptr && node->has(NODE_OUTPUT_PENDING) &&
      (node->pending_unit != unit || !is_output_statement(kind))) {
    finish_waiting_output(node);
  }
  if (unit->connection.has(UNIT_CONSOLE_SWITCH)) follow_statement_direction(unit, kind);
}

bool held_by_caller(const LockRecord& lock) {
  return lock.held.load(std::memory_order_relaxed) != 0 &&
         lock.holder.load(std::memory_order_relaxed) == calling_thread();
}

int take_lock(LockRecord& lock) {
  if (take_uncontended(lock)) {
    note_lock_taken(lock);
    return 0;
  }
  return take_lock_by_protocol(lock, platform::threads());
}

// The signal actions are restored before the lock word is freed, so that the
// next holder saves the actions from before this hold, not the ignore action.
void drop_lock(LockRecord& lock) {
  const HoldValue taken = lock.hold.load();
  lock.clear_hold();
  if (taken.signals_ignored) {
    if (taken.saved_interrupt != SIG_ERR) std::signal(SIGINT, taken.saved_interrupt);
    if (taken.saved_abort != SIG_ERR) std::signal(SIGABRT, taken.saved_abort);
    uint32_t self = calling_thread();
    // Relaxed: see take_lock_by_protocol.
    g_signals_ignored_by.compare_exchange_strong(self, kNoThread, std::memory_order_relaxed);
  }
  release_global_lock(&lock.lock_word);
  if (taken.mutex_owned && lock.mutex != nullptr) platform::threads().mutex_release(lock.mutex);
}

int find_unit(int32_t unit, int32_t kind, uint64_t* statement, UnitBlock** out) {
  *out = nullptr;
  prepare_lock_tables();
  UnitBlock* block = nullptr;
  bool existed = false;
  const int result = (unit >= -5 && unit <= 99) ? hold_fixed_unit(unit, &block, &existed)
                                                 : hold_hash_unit(unit, &block, &existed);
  if (result != 0) return result;
  // Only a new block gives the exit handler more to walk; a lookup of a unit
  // that exists does not, so a lookup made while the exit handler walks (an
  // I/O failure's report looks up units 6, -2, 0 and -1) starts no second walk.
  if (!existed) g_runtime.units_created.store(1, std::memory_order_seq_cst);
  // A new block is empty: it has nothing of an earlier statement to settle.
  link_statement(block, kind, statement);
  *out = block;
  return 0;
}

void release_unit(UnitBlock* unit) {
  if (unit == nullptr) return;
  if (unit->statement != nullptr) {
    unit->statement[1] = 0;
    unit->statement = nullptr;
  }
  const bool fixed = unit->unit_number >= -5 && unit->unit_number <= 99;
  drop_lock(fixed ? g_unit_table.slots[unit->unit_number + 5].lock : unit->lock);
}

}  // namespace riroze
