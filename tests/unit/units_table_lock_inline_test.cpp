// The inline statement lock of a fixed unit (hold_free_fixed_unit and
// release_held_unit) against the lock protocol: from the same start state,
// both leave the slot's lock, its mutex, the taken-locks bit and the
// statement links in the same state, after the hold and after the release,
// with the native thread backend and with a thread table installed at the
// seam. Where the inline path declines it must leave everything untouched.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/posix/futex_mutex.h"
#include "platform/threads.h"
#include "units/table/unit_hold.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;

constexpr int32_t kOutput = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;
constexpr int32_t kUnit = 6;
constexpr int kSlot = kUnit + 5;

riroze::UnitSlot& slot() { return riroze::g_unit_table.slots[kSlot]; }

// Everything a hold or a release of unit 6 may change.
struct LockState {
  uint32_t word, holder, held;
  bool mutex_owned, signals_ignored;
  void (*saved_interrupt)(int);
  void (*saved_abort)(int);
  bool mutex_made;
  // Native: the futex's word, owner and depth. Through the fake table only
  // whether another thread finds the mutex taken (word 1 or 0).
  uint32_t mutex_word, mutex_owner, mutex_depth;
  bool taken_bit;
  bool unit_linked;  // the block points at this way's statement block
  bool back_linked;  // and the statement block at the block
  int32_t kind;
  bool error_handler, end_handler, eor_handler, silent_conversion, closing_at_exit;
  uint32_t signals_ignored_by;
  uint32_t tables_ready;

  bool operator==(const LockState& o) const {
    return word == o.word && holder == o.holder && held == o.held && mutex_owned == o.mutex_owned &&
           signals_ignored == o.signals_ignored && saved_interrupt == o.saved_interrupt &&
           saved_abort == o.saved_abort && mutex_made == o.mutex_made && mutex_word == o.mutex_word &&
           mutex_owner == o.mutex_owner && mutex_depth == o.mutex_depth && taken_bit == o.taken_bit &&
           unit_linked == o.unit_linked && back_linked == o.back_linked && kind == o.kind &&
           error_handler == o.error_handler && end_handler == o.end_handler && eor_handler == o.eor_handler &&
           silent_conversion == o.silent_conversion && closing_at_exit == o.closing_at_exit &&
           signals_ignored_by == o.signals_ignored_by && tables_ready == o.tables_ready;
  }
};

void PrintTo(const LockState& s, std::ostream* out) {
  *out << "{word " << s.word << ", holder " << s.holder << ", held " << s.held << ", mutex_owned "
       << s.mutex_owned << ", signals_ignored " << s.signals_ignored << ", saved "
       << reinterpret_cast<void*>(s.saved_interrupt) << "/" << reinterpret_cast<void*>(s.saved_abort)
       << ", mutex " << (s.mutex_made ? "made" : "none") << " word " << s.mutex_word << " owner "
       << s.mutex_owner << " depth " << s.mutex_depth << ", taken bit " << s.taken_bit << ", links "
       << s.unit_linked << "/" << s.back_linked << ", kind " << s.kind << ", marks " << s.error_handler
       << s.end_handler << s.eor_handler << s.silent_conversion << s.closing_at_exit
       << ", signals ignored by " << s.signals_ignored_by << ", tables ready " << s.tables_ready << "}";
}

// Whether another thread can take the mutex of a fake table at once.
bool fake_mutex_taken(void* mutex) {
  bool taken = false;
  std::thread probe([&] {
    auto* m = static_cast<std::mutex*>(mutex);
    taken = !m->try_lock();
    if (!taken) m->unlock();
  });
  probe.join();
  return taken;
}

LockState state_of(const uint64_t* statement, bool native) {
  const riroze::LockRecord& lock = slot().lock;
  const UnitBlock& unit = *slot().first;
  LockState s{};
  s.word = lock.lock_word.load();
  s.holder = lock.holder.load();
  s.held = lock.held.load();
  s.mutex_owned = lock.hold.mutex_owned.load();
  s.signals_ignored = lock.hold.signals_ignored.load();
  s.saved_interrupt = lock.hold.saved_interrupt.load();
  s.saved_abort = lock.hold.saved_abort.load();
  s.mutex_made = lock.mutex != nullptr;
  if (lock.mutex != nullptr && native) {
    const auto* m = static_cast<const riroze::platform::posix::FutexMutex*>(lock.mutex);
    s.mutex_word = m->word.load();
    s.mutex_owner = riroze::platform::posix::futex_mutex_owner(m);
    s.mutex_depth = riroze::platform::posix::futex_mutex_depth(m);
  } else if (lock.mutex != nullptr) {
    s.mutex_word = fake_mutex_taken(lock.mutex) ? 1 : 0;
  }
  s.taken_bit = (riroze::g_taken_locks[kSlot / 64].load() >> (kSlot % 64) & 1) != 0;
  s.unit_linked = unit.statement == statement;
  s.back_linked = statement[1] == reinterpret_cast<uint64_t>(&unit);
  s.kind = unit.statement_kind;
  s.error_handler = unit.marks.error_handler;
  s.end_handler = unit.marks.end_handler;
  s.eor_handler = unit.marks.eor_handler;
  s.silent_conversion = unit.marks.silent_conversion;
  s.closing_at_exit = unit.marks.closing_at_exit;
  s.signals_ignored_by = riroze::g_signals_ignored_by.load();
  s.tables_ready = riroze::g_lock_tables_ready.load();
  return s;
}

// Takes and releases the slot's lock by the protocol, which makes its mutex.
void make_mutex() {
  riroze::LockRecord& lock = slot().lock;
  ASSERT_EQ(0, riroze::take_lock(lock));
  riroze::drop_lock(lock);
}

// Another thread holds unit 6 by the protocol until told to let go, then
// lets go a little later, so that the caller is already waiting.
class OtherHolder {
 public:
  OtherHolder() {
    thread_ = std::thread([this] {
      riroze::LockRecord& lock = slot().lock;
      if (riroze::take_lock(lock) != 0) std::abort();
      held_ = true;
      while (!go_) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      riroze::drop_lock(lock);
    });
    while (!held_) std::this_thread::yield();
  }
  void let_go() { go_ = true; }
  ~OtherHolder() {
    go_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> held_{false}, go_{false};
  std::thread thread_;
};

struct Case {
  const char* name;
  int32_t mode;
  bool native_only;  // the fake's mutexes are not recursive
  bool inline_hold;  // hold_free_fixed_unit takes the lock itself
  int result;        // of the statement's lookup
  // Sets up the start state beyond the common one; may leave an OtherHolder.
  std::function<void(std::unique_ptr<OtherHolder>*, uint64_t* earlier)> start;
};

class UnitsTableLockInlineTest : public UnitsTest {
 protected:
  // The common start: the lock tables prepared and every lock reset, unit 6
  // with no mutex, no statement and stale marks that a hold must clear.
  void common_start(bool native) {
    riroze::prepare_lock_tables();
    riroze::reset_unit_locks();
    drop_mutex(native);
    UnitBlock& unit = *slot().first;
    unit.statement = nullptr;
    unit.statement_kind = 99;
    unit.marks.error_handler = unit.marks.end_handler = unit.marks.eor_handler = true;
    unit.marks.silent_conversion = unit.marks.closing_at_exit = true;
    set_mode(riroze::REENTRANCY_THREADED);
  }

  static void drop_mutex(bool native) {
    // The fake table owns its mutexes; a native one is freed here.
    if (native) std::free(slot().lock.mutex);
    slot().lock.mutex = nullptr;
  }
};

TEST_F(UnitsTableLockInlineTest, InlineHoldAndReleaseLeaveTheStateOfTheProtocol) {
  using Holder = std::unique_ptr<OtherHolder>;
  const Case cases[] = {
      {"free, mutex made", riroze::REENTRANCY_THREADED, false, true, 0,
       [](Holder*, uint64_t*) { make_mutex(); }},
      {"mutex not yet made", riroze::REENTRANCY_THREADED, false, false, 0, [](Holder*, uint64_t*) {}},
      {"lock tables not prepared", riroze::REENTRANCY_THREADED, false, false, 0,
       [](Holder*, uint64_t*) {
         make_mutex();
         riroze::g_lock_tables_ready.store(0);
       }},
      {"held by the caller", riroze::REENTRANCY_THREADED, false, false, 40,
       [](Holder*, uint64_t* earlier) {
         make_mutex();
         UnitBlock* unit = nullptr;
         ASSERT_EQ(0, riroze::find_unit(kUnit, kOutput, earlier, &unit));
       }},
      {"held by another thread", riroze::REENTRANCY_THREADED, false, false, 0,
       [](Holder* other, uint64_t*) {
         make_mutex();
         *other = std::make_unique<OtherHolder>();
       }},
      // The lock reset frees the lock word but leaves the mutex to its owner:
      // the inline take finds the mutex its own and takes it once more.
      {"mutex still the caller's after a lock reset", riroze::REENTRANCY_THREADED, true, true, 0,
       [](Holder*, uint64_t*) {
         riroze::LockRecord& lock = slot().lock;
         ASSERT_EQ(0, riroze::take_lock(lock));
         riroze::reset_unit_locks();
       }},
      {"reentrancy mode none", riroze::REENTRANCY_NONE, false, false, 0, [](Holder*, uint64_t*) {}},
      {"asynchronous reentrancy mode", riroze::REENTRANCY_ASYNCHRONOUS, false, false, 0,
       [](Holder*, uint64_t*) {}},
  };
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGABRT, SIG_DFL);
  const riroze::platform::ThreadApi* const fake = &riroze::platform::threads();
  ASSERT_NE(&riroze::platform::native_threads(), fake);
  for (bool native : {true, false}) {
    riroze::platform::set_threads(native ? nullptr : fake);
    for (const Case& c : cases) {
      if (c.native_only && !native) continue;
      SCOPED_TRACE(testing::Message() << c.name << (native ? ", native threads" : ", fake thread table"));
      LockState held[2], released[2];
      for (int way = 0; way < 2; ++way) {
        common_start(native);
        std::unique_ptr<OtherHolder> other;
        uint64_t earlier[2] = {0, 0};
        c.start(&other, earlier);
        set_mode(c.mode);
        uint64_t statement[2] = {0, 0};
        UnitBlock* unit = nullptr;
        int result = 0;
        if (way == 0) {
          // The statements' way: inline, or find_unit when it declines.
          const LockState before = state_of(statement, native);
          unit = riroze::hold_free_fixed_unit(kUnit, kOutput, statement);
          ASSERT_EQ(c.inline_hold, unit != nullptr);
          if (unit == nullptr) {
            ASSERT_EQ(before, state_of(statement, native)) << "declined, but changed the lock";
            if (other) other->let_go();
            result = riroze::find_unit(kUnit, kOutput, statement, &unit);
          }
        } else {
          // The protocol, as find_unit follows it for a block that exists.
          if (other) other->let_go();
          riroze::prepare_lock_tables();
          riroze::LockRecord& lock = slot().lock;
          if (riroze::held_by_caller(lock)) {
            result = 40;
          } else if (riroze::take_lock(lock) != 0) {
            result = 152;
          } else {
            unit = slot().first;
            riroze::link_statement(unit, kOutput, statement);
          }
        }
        EXPECT_EQ(c.result, result);
        held[way] = state_of(statement, native);
        if (result == 0) {
          if (way == 0) {
            riroze::release_held_unit(unit);
          } else {
            riroze::release_unit(unit);
          }
        }
        released[way] = state_of(statement, native);
        // Let go of what the start took, so that no mutex stays taken.
        if (slot().first->statement == earlier) riroze::release_unit(slot().first);
        other.reset();
        if (c.native_only) {
          riroze::platform::native_threads().mutex_release(slot().lock.mutex);
        }
      }
      // Fatal: the next cases would start from a lock left wrong (and a
      // held flag left clear would have the caller wait for itself).
      ASSERT_EQ(held[1], held[0]) << "after the hold";
      ASSERT_EQ(released[1], released[0]) << "after the release";
    }
    // The slot's mutex belongs to this round's table.
    common_start(native);
  }
}

}  // namespace
}  // namespace units_test
