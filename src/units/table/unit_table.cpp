// The unit table: its slots and the seven preconnected blocks in static
// storage, the slot and cursor arithmetic, the lock reset, and the helpers that
// empty a block's connection.
#include "units/table/unit_table.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/files.h"
#include "runtime/environment_variables.h"
#include "units/formats/format.h"
#include "units/table/unit_hold.h"

namespace riroze {

UnitTable g_unit_table;
std::atomic<uint64_t> g_taken_locks[(kTrackedLocks + 63) / 64];
std::atomic<uint32_t> g_signals_ignored_by{kNoThread};
std::atomic<bool> g_units_chained{false};

namespace {

// Units -4 (READ), -3 (ACCEPT), -2 (TYPE), -1 (PRINT), 0, 5 and 6 exist from
// start-up; their blocks are never freed.
constexpr int kPreconnectedCount = 7;
constexpr int32_t kPreconnectedUnits[kPreconnectedCount] = {-4, -3, -2, -1, 0, 5, 6};
UnitBlock g_preconnected[kPreconnectedCount];

std::atomic<bool> g_block_lock_taken{false};

// The index of a slot or bucket lock among the tracked locks; -1 for the
// lock of a block.
int tracked_index(const LockRecord& lock) {
  const auto at = reinterpret_cast<uintptr_t>(&lock);
  const auto slots = reinterpret_cast<uintptr_t>(&g_unit_table);
  if (at >= slots && at < slots + sizeof g_unit_table) {
    return static_cast<int>((at - slots) / sizeof(UnitSlot));
  }
  const auto buckets = reinterpret_cast<uintptr_t>(&g_file_nodes);
  if (at >= buckets && at < buckets + sizeof g_file_nodes) {
    return kUnitTableSlots + static_cast<int>((at - buckets) / sizeof(FileNodeBucket));
  }
  return -1;
}

// The reset may run while a holder still finishes a statement (see
// LockHold), so every field is written atomically.
// Relaxed: the reset orders nothing; a holder that finishes later releases
// the word again, and the next take's acquire pairs with that release.
void reset_lock(LockRecord& lock) {
  lock.lock_word.store(0, std::memory_order_relaxed);
  lock.clear_hold();
}

}  // namespace

int unit_slot_index(int32_t unit) {
  if (unit >= -5 && unit <= 99) return unit + 5;
  return kUnitFixedSlots + static_cast<int>(static_cast<uint32_t>(unit) % kUnitHashBuckets);
}

// Units 0, 5 and 6 are preconnected to the environment when FORT0, FORT5 or
// FORT6 names a file (a value of blanks only names none).
void preconnect_units() {
  for (int i = 0; i < kPreconnectedCount; ++i) {
    UnitBlock* unit = &g_preconnected[i];
    unit->static_block = true;
    unit->unit_number = kPreconnectedUnits[i];
    unit->statement = nullptr;
    unit->statement_kind = 0;
    unit->connection_flags = 0;
    unit->hash_next = nullptr;
    reset_lock(unit->lock);
    clear_connection_fields(unit);
    EnvName variable;
    if (unit->unit_number >= 0 && env_unit_file(unit->unit_number, &variable) != nullptr) {
      unit->connection.set_preconnection(2);
    }
    UnitSlot& slot = g_unit_table.slots[unit_slot_index(unit->unit_number)];
    unit->slot_lock = &slot.lock;
    slot.first = unit;
  }
}

void note_lock_taken(const LockRecord& lock) {
  const int index = tracked_index(lock);
  if (index >= 0) {
    note_slot_lock_taken(index);
  } else if (!g_block_lock_taken.load(std::memory_order_relaxed)) {
    // Release: the block entered its chain before its lock was taken; the
    // reset's acquire exchange then finds it there when it walks the chains.
    g_block_lock_taken.store(true, std::memory_order_release);
  }
}

// Resets the locks that were taken since the last reset; the others are in
// the reset state already (see note_lock_taken), so the result is the same as
// resetting all 626 slots, the 521 buckets and every chained block, without
// walking them at start-up and at exit.
void reset_unit_locks() {
  g_signals_ignored_by.store(kNoThread, std::memory_order_relaxed);
  for (int word = 0; word < (kTrackedLocks + 63) / 64; ++word) {
    // Relaxed: a bit names a lock and carries no data (see note_slot_lock_taken).
    uint64_t bits = g_taken_locks[word].exchange(0, std::memory_order_relaxed);
    while (bits != 0) {
      const int index = word * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (index < kUnitTableSlots) {
        reset_lock(g_unit_table.slots[index].lock);
      } else {
        reset_lock(g_file_nodes.buckets[index - kUnitTableSlots].lock);
      }
    }
  }
  if (g_block_lock_taken.exchange(false, std::memory_order_acquire)) {
    for (int index = kUnitFixedSlots; index < kUnitTableSlots; ++index) {
      for (UnitBlock* unit = g_unit_table.slots[index].first; unit != nullptr; unit = unit->hash_next) {
        reset_lock(unit->lock);
      }
    }
  }
}

const char* unit_display_name(const UnitBlock* unit) {
  if (unit == nullptr || unit->connection.file_name == nullptr) return "\"Unknown\"";
  return unit->connection.file_name;
}

// The lock, the chain link, the number, the static mark and the statement
// link outlive the connection; the connection, the record cursor and the
// statement marks go back to their unconnected values.
void clear_connection_fields(UnitBlock* unit) {
  unit->connection = UnitConnection{};
  unit->connection.handle = platform::kInvalidHandle;
  unit->connection.set_preconnection(unit->static_block ? 1 : 0);
  unit->record = RecordCursor{};
  unit->marks = StatementMarks{};
}

void free_unit_storage(UnitBlock* unit) {
  std::free(unit->connection.file_name);
  unit->connection.file_name = nullptr;
  unit->connection.file_name_length = 0;
  std::free(unit->record.buffer);
  unit->record.buffer = nullptr;
  unit->record.cur = unit->record.pending_output = unit->record.record_limit = nullptr;
  unit->record.record_start = unit->record.record_high = unit->record.next_record = nullptr;
  unit->record.buffer_capacity = 0;
  free_format_state(unit->connection.format_state);
  unit->connection.format_state = nullptr;
}

bool is_standard_handle(platform::Handle handle) {
  const platform::FileApi& api = platform::files();
  return handle == api.std_handle(platform::STD_INPUT) ||
         handle == api.std_handle(platform::STD_OUTPUT) ||
         handle == api.std_handle(platform::STD_ERROR);
}

}  // namespace riroze
