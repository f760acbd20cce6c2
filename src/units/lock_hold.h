// The hold record of a unit or slot lock and its holder fields, shared by the
// three ways a lock is taken and released: the full protocol (unit_locks.cpp),
// the inline take and release of a fixed slot (unit_hold.h), and the final
// lock reset at exit (unit_table.cpp).
#pragma once

#include <atomic>
#include <cstdint>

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
// re-entry test reads the holder fields without the lock: all are atomic
// (relaxed: plain moves on x86).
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

// Records `self` as the holder of a lock. The hold of a free lock is empty
// (every release and the lock reset empty it), so a take that saved no
// signal actions (`taken` null: it owns the mutex and nothing else) writes
// only the mutex mark.
inline void set_hold(std::atomic<uint32_t>& holder, std::atomic<uint32_t>& held, LockHold& hold,
                     const HoldValue* taken, uint32_t self) {
  if (taken != nullptr) {
    hold.store(*taken);
  } else {
    hold.mutex_owned.store(true, std::memory_order_relaxed);
  }
  holder.store(self, std::memory_order_relaxed);
  held.store(1, std::memory_order_relaxed);
}

// Empties a hold and leaves its lock without a holder: the release of every
// protocol and the final lock reset. A release that knows its hold saved no
// signal actions (`signals_saved` false) has only the mutex mark to clear.
inline void clear_hold(std::atomic<uint32_t>& holder, std::atomic<uint32_t>& held, LockHold& hold,
                       bool signals_saved = true) {
  if (signals_saved) {
    hold.store(HoldValue{});
  } else {
    hold.mutex_owned.store(false, std::memory_order_relaxed);
  }
  holder.store(kNoThread, std::memory_order_relaxed);
  held.store(0, std::memory_order_relaxed);
}

}  // namespace riroze
