// The common case of a statement's unit lock, inline: a unit of the fixed
// slots (-4 to 99) whose block exists, in threaded mode, with its slot's lock
// word and mutex both free. Anything else goes through find_unit.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "runtime/global_lock.h"
#include "runtime/runtime_state.h"
#include "units/unit_table.h"

namespace riroze {

// Set once the lock tables have been prepared for this process.
extern std::atomic<uint32_t> g_lock_tables_ready;

// The holder and held fields are read without the lock (the re-entry test of
// a thread that may already hold it), so every access is an atomic one.
inline uint32_t load_lock_field(const uint32_t* field) { return __atomic_load_n(field, __ATOMIC_RELAXED); }
inline void store_lock_field(uint32_t* field, uint32_t value) {
  __atomic_store_n(field, value, __ATOMIC_RELAXED);
}

// Threaded mode, uncontended: the lock word is free at the first attempt and
// the mutex, already made, is free too. Taking the mutex without waiting
// while the word is held ends in the state that the full protocol reaches
// (word and mutex both held), without giving the word back and taking it
// again. False, with nothing held, when the lock needs the full protocol.
inline bool take_free_slot(SlotLock& lock, int index) {
  const platform::ThreadApi& threads = platform::threads();
  if (g_runtime.reentrancy_mode.load() != REENTRANCY_THREADED || threads.mutex_try_wait == nullptr ||
      lock.lock_word.exchange(1, std::memory_order_acquire) != 0) {
    return false;
  }
  if (lock.mutex == nullptr || !threads.mutex_try_wait(lock.mutex)) {
    release_global_lock(&lock.lock_word);
    return false;
  }
  note_slot_lock_taken(index);
  lock.hold.mutex_owned = true;
  lock.hold.signals_ignored = false;
  lock.hold.saved_interrupt = nullptr;
  lock.hold.saved_abort = nullptr;
  store_lock_field(&lock.holder, threads.current_thread_id());
  store_lock_field(&lock.held, 1);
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
  if ((unit->connection.formatted && unit->connection.file_node != nullptr && unit->connection.file_node->output_pending) ||
      unit->connection.console_switch) {
    settle_earlier_statement(unit, kind);
  }
}

// The unit of a statement held and linked as find_unit would leave it, when
// it is the common case above; null with nothing held otherwise.
inline UnitBlock* hold_free_fixed_unit(int32_t unit, int32_t kind, uint64_t* statement) {
  if (unit < -4 || unit > 99 || g_lock_tables_ready.load(std::memory_order_acquire) == 0) return nullptr;
  UnitSlot& slot = g_unit_table.slots[unit + 5];
  if (load_lock_field(&slot.lock.held) != 0 || !take_free_slot(slot.lock, unit + 5)) return nullptr;
  UnitBlock* block = slot.first;
  if (block == nullptr) {
    // A unit's first statement makes its block under the full protocol.
    drop_lock(slot_lock_ref(slot.lock));
    return nullptr;
  }
  link_statement(block, kind, statement);
  return block;
}

// Ends a statement's hold of its unit, as release_unit does; inline for a
// fixed slot's lock taken by take_free_slot, with nothing else to undo.
inline void release_held_unit(UnitBlock* unit) {
  const int32_t number = unit->unit_number;
  if (number >= -5 && number <= 99) {
    SlotLock& lock = g_unit_table.slots[number + 5].lock;
    if (lock.hold.mutex_owned && !lock.hold.signals_ignored && lock.mutex != nullptr) {
      if (unit->statement != nullptr) {
        unit->statement[1] = 0;
        unit->statement = nullptr;
      }
      lock.hold = LockHold{};
      store_lock_field(&lock.holder, kNoThread);
      store_lock_field(&lock.held, 0);
      release_global_lock(&lock.lock_word);
      platform::threads().mutex_release(lock.mutex);
      return;
    }
  }
  release_unit(unit);
}

// The end of a statement whose body completed: its handler marks cleared
// and its unit released, as end_statement does for a result of 0. Inline in
// the statements.
inline int32_t end_completed_statement(UnitBlock* unit, uint64_t* statement) {
  unit->marks.error_handler = unit->marks.end_handler = unit->marks.eor_handler = unit->marks.silent_conversion = false;
  release_held_unit(unit);
  if (statement != nullptr) statement[1] = 0;
  return 0;
}

}  // namespace riroze
