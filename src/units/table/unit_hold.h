// The common case of a statement's unit lock: a unit of the fixed slots (-4
// to 99) whose block exists, in threaded mode, with its slot's lock word and
// mutex both free. Anything else goes through find_unit.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "runtime/global_lock.h"
#include "runtime/runtime_state.h"
#include "units/table/lock_record.h"
#include "units/table/unit_table.h"

namespace riroze {

// Set once the lock tables have been prepared for this process.
extern std::atomic<uint32_t> g_lock_tables_ready;

// The calling thread takes `mutex` at once (mutex_try_wait), leaving its id
// in *self for the hold; a thread table without mutex_try_wait takes nothing.
inline bool try_take_mutex(void* mutex, uint32_t* self) {
  const platform::ThreadApi& threads = platform::threads();
  *self = threads.current_thread_id();
  return threads.mutex_try_wait != nullptr && threads.mutex_try_wait(mutex);
}

// The first step of take_lock, inline: in threaded mode, a lock whose word
// is free at the first attempt and whose mutex, already made, is free too.
// Taking the mutex without waiting while the word is held ends in the state
// that the rest of the protocol reaches (word and mutex both held), without
// giving the word back and taking it again. False, with nothing held, when
// the lock needs the rest of the protocol. The caller notes the lock taken.
__attribute__((always_inline)) inline bool take_uncontended(LockRecord& lock) {
  // Relaxed: every mode excludes other holders through the lock word, so a
  // take that reads a mode just changed still excludes; the word orders the data.
  if (g_runtime.reentrancy_mode.load(std::memory_order_relaxed) != REENTRANCY_THREADED) [[unlikely]] return false;
  if (lock.lock_word.exchange(1, std::memory_order_acquire) != 0) [[unlikely]] return false;
  void* const mutex = lock.mutex;
  uint32_t self;
  if (mutex == nullptr || !try_take_mutex(mutex, &self)) [[unlikely]] {
    release_global_lock(&lock.lock_word);
    return false;
  }
  // Recorded as a threaded hold that owns its mutex.
  lock.set_hold(nullptr, self);
  return true;
}

// Links the block and the statement; what an earlier statement left behind
// (a waiting non-advancing record, a unit that follows the statement's
// direction) is settled out of line.
void settle_earlier_statement(UnitBlock* unit, int32_t kind);
inline void link_statement(UnitBlock* unit, int32_t kind, uint64_t* statement) {
  unit->statement = statement;
  if (statement != nullptr) statement[1] = reinterpret_cast<uint64_t>(unit);
  unit->statement_kind = kind;
  unit->marks.error_handler = unit->marks.end_handler = unit->marks.eor_handler = false;
  unit->marks.silent_conversion = false;
  unit->marks.closing_at_exit = false;
  const FileNode* const node = unit->connection.file_node;
  const UnitConnection& c = unit->connection;
  if ((node != nullptr && node->has(NODE_OUTPUT_PENDING) && c.has(UNIT_FORMATTED)) || c.has(UNIT_CONSOLE_SWITCH)) {
    settle_earlier_statement(unit, kind);
  }
}

// The unit of a statement held and linked as find_unit would leave it, when
// it is the common case above; null with nothing held otherwise.
inline UnitBlock* hold_free_fixed_unit(int32_t unit, int32_t kind, uint64_t* statement) {
  if (unit < -4 || unit > 99 || g_lock_tables_ready.load(std::memory_order_acquire) == 0) [[unlikely]] return nullptr;
  UnitSlot& slot = g_unit_table.slots[unit + 5];
  // A held slot has its lock word set, so the attempt on the word fails.
  if (!take_uncontended(slot.lock)) [[unlikely]] return nullptr;
  note_slot_lock_taken(unit + 5);
  UnitBlock* block = slot.first;
  if (block == nullptr) [[unlikely]] {
    // A unit's first statement makes its block under the full protocol.
    drop_lock(slot.lock);
    return nullptr;
  }
  link_statement(block, kind, statement);
  return block;
}

// Ends a statement's hold of its unit, as release_unit does: a fixed slot's
// lock held with its mutex, with no signal actions to restore, is let go
// here, any other hold by release_unit.
__attribute__((always_inline)) inline void release_held_unit(UnitBlock* unit) {
  LockRecord* const lock = unit->slot_lock;
  if (lock != nullptr) {
    void* const mutex = lock->mutex;
    const LockHold& hold = lock->hold;
    if (hold.mutex_owned.load(std::memory_order_relaxed) && !hold.signals_ignored.load(std::memory_order_relaxed) &&
        mutex != nullptr) [[likely]] {
      uint64_t* const statement = unit->statement;
      if (statement != nullptr) {
        statement[1] = 0;
        unit->statement = nullptr;
      }
      // A hold that left the signal actions alone saved none: without its
      // mutex mark it is empty.
      lock->clear_hold(false);
      release_global_lock(&lock->lock_word);
      platform::threads().mutex_release(mutex);
      return;
    }
  }
  release_unit(unit);
}

// The end of a statement whose body completed: its handler marks cleared
// and its unit released, as end_statement does for a result of 0; the
// release unlinks the statement block (its second word back to null).
inline int32_t end_completed_statement(UnitBlock* unit) {
  unit->marks.error_handler = unit->marks.end_handler = unit->marks.eor_handler = unit->marks.silent_conversion = false;
  release_held_unit(unit);
  return 0;
}

}  // namespace riroze
