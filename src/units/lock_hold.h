// The hold record of a unit or slot lock and the accessors of a lock's
// holder fields, shared by the three ways a lock is taken and released: the
// full protocol (unit_locks.cpp), the inline take and release of a fixed
// slot (unit_hold.h), and the final lock reset at exit (unit_table.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze {

inline constexpr uint32_t kNoThread = 0xFFFFFFFFu;

// What taking a unit or slot lock did, so that its release undoes exactly
// that even when the reentrancy mode has changed in between (the exit handler
// switches to asynchronous mode while another thread may hold a unit).
//
// A hold is written by its holder and, at the end of the process, by the
// final lock reset on the thread that ends it, which frees every lock
// whoever holds it while the holder may still be finishing a statement; so
// each field is atomic (relaxed: plain moves on x86).
struct LockHold {
  std::atomic<bool> mutex_owned;      // the lock's mutex was waited for and is owned
  std::atomic<bool> signals_ignored;  // interrupt and abort were set to ignore
  std::atomic<void (*)(int)> saved_interrupt;
  std::atomic<void (*)(int)> saved_abort;
};

// The value of a hold, as a take makes it and a release reads it.
struct HoldValue {
  bool mutex_owned;
  bool signals_ignored;
  void (*saved_interrupt)(int);
  void (*saved_abort)(int);
};

// The holder and held fields are read without the lock (the re-entry test of
// a thread that may already hold it), so every access is an atomic one.
inline uint32_t load_lock_field(const std::atomic<uint32_t>& field) {
  return field.load(std::memory_order_relaxed);
}
inline void store_lock_field(std::atomic<uint32_t>& field, uint32_t value) {
  field.store(value, std::memory_order_relaxed);
}

inline HoldValue load_hold(const LockHold& hold) {
  return HoldValue{hold.mutex_owned.load(std::memory_order_relaxed),
                   hold.signals_ignored.load(std::memory_order_relaxed),
                   hold.saved_interrupt.load(std::memory_order_relaxed),
                   hold.saved_abort.load(std::memory_order_relaxed)};
}
inline void store_hold(LockHold& hold, const HoldValue& value) {
  hold.mutex_owned.store(value.mutex_owned, std::memory_order_relaxed);
  hold.signals_ignored.store(value.signals_ignored, std::memory_order_relaxed);
  hold.saved_interrupt.store(value.saved_interrupt, std::memory_order_relaxed);
  hold.saved_abort.store(value.saved_abort, std::memory_order_relaxed);
}

// Records `self` as the holder of a lock whose hold is `taken`. The hold of a
// free lock is empty (every release and the lock reset empty it), so a take
// that knows it saved no signal actions (`signals_saved` false) writes only
// the mutex mark into it.
inline void set_hold(std::atomic<uint32_t>& holder, std::atomic<uint32_t>& held, LockHold& hold,
                     const HoldValue& taken, uint32_t self, bool signals_saved = true) {
  if (signals_saved) {
    store_hold(hold, taken);
  } else {
    hold.mutex_owned.store(taken.mutex_owned, std::memory_order_relaxed);
  }
  store_lock_field(holder, self);
  store_lock_field(held, 1);
}

// Empties a hold and leaves its lock without a holder: the release of every
// protocol and the final lock reset. The signal actions are saved only in a
// hold that has the signals ignored, so a release that knows its hold left
// them alone (`signals_saved` false) has only the mutex mark to clear.
inline void clear_hold(std::atomic<uint32_t>& holder, std::atomic<uint32_t>& held, LockHold& hold,
                       bool signals_saved = true) {
  hold.mutex_owned.store(false, std::memory_order_relaxed);
  if (signals_saved) {
    hold.signals_ignored.store(false, std::memory_order_relaxed);
    hold.saved_interrupt.store(nullptr, std::memory_order_relaxed);
    hold.saved_abort.store(nullptr, std::memory_order_relaxed);
  }
  store_lock_field(holder, kNoThread);
  store_lock_field(held, 0);
}

}  // namespace riroze
