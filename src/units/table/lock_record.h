// The one lock record of the unit table: the lock of a slot, a hash bucket,
// a file-node bucket and a block of a hash chain, with the hold that records
// how it was taken. One take protocol (unit_locks.cpp, its first step, the
// take of a free lock, in unit_hold.h) and the final lock reset
// (unit_table.cpp) write it.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/global_lock.h"

namespace riroze {

inline constexpr uint32_t kNoThread = 0xFFFFFFFFu;

// What taking a lock did, as a take makes it and a release reads it.
struct HoldValue {
  bool mutex_owned;      // the lock's mutex was waited for and is owned
  bool signals_ignored;  // interrupt and abort were set to ignore
  void (*saved_interrupt)(int);
  void (*saved_abort)(int);
};

// A lock's hold, so that its release undoes exactly what the take did even
// when the reentrancy mode has changed in between (the exit handler switches
// to asynchronous mode while another thread may hold a unit). The final lock
// reset writes it too, while its holder may still finish a statement, and the
// re-entry test reads the holder fields without the lock: all are atomic.
// Relaxed is enough: the hold is written and read by its holder under the
// lock word, whose acquire and release order it; the reset and the re-entry
// test need only a whole value, never an order against other fields.
struct LockHold {
  std::atomic<bool> mutex_owned;
  std::atomic<bool> signals_ignored;
  std::atomic<void (*)(int)> saved_interrupt;
  std::atomic<void (*)(int)> saved_abort;

  HoldValue load() const {
    return HoldValue{mutex_owned.load(std::memory_order_relaxed), signals_ignored.load(std::memory_order_relaxed),
                     saved_interrupt.load(std::memory_order_relaxed), saved_abort.load(std::memory_order_relaxed)};
  }
  void store(const HoldValue& value) {
    mutex_owned.store(value.mutex_owned, std::memory_order_relaxed);
    signals_ignored.store(value.signals_ignored, std::memory_order_relaxed);
    saved_interrupt.store(value.saved_interrupt, std::memory_order_relaxed);
    saved_abort.store(value.saved_abort, std::memory_order_relaxed);
  }
};

// A lock. Threaded mode guards it with the lock word and the mutex (made on
// first use); the other modes with the lock word alone. The tables are in
// static storage and start out in the state that the lock reset gives:
// every lock free, no holder.
struct LockRecord {
  void* mutex = nullptr;
  LockWord lock_word{0};
  std::atomic<uint32_t> holder{kNoThread};  // kNoThread when none
  std::atomic<uint32_t> held{0};
  LockHold hold{};  // the two saved signal actions live here

  // Records `self` as the holder. The hold of a free lock is empty (every
  // release and the lock reset empty it), so a take that saved no signal
  // actions (`taken` null: it owns the mutex and nothing else) writes only
  // the mutex mark.
  void set_hold(const HoldValue* taken, uint32_t self) {
    if (taken != nullptr) {
      hold.store(*taken);
    } else {
      hold.mutex_owned.store(true, std::memory_order_relaxed);
    }
    holder.store(self, std::memory_order_relaxed);
    held.store(1, std::memory_order_relaxed);
  }

  // Empties the hold and leaves the lock without a holder: every release and
  // the final lock reset. A release that knows its hold saved no signal
  // actions (`signals_saved` false) has only the mutex mark to clear.
  void clear_hold(bool signals_saved = true) {
    if (signals_saved) {
      hold.store(HoldValue{});
    } else {
      hold.mutex_owned.store(false, std::memory_order_relaxed);
    }
    holder.store(kNoThread, std::memory_order_relaxed);
    held.store(0, std::memory_order_relaxed);
  }
};

}  // namespace riroze
