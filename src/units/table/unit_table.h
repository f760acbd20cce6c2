// The tables behind the unit lookup: the UnitTable of 626 slots (105 fixed
// slots for units -5 to 99, 521 hash buckets for every other unit number), the
// FileNodeTable of 521 buckets, and the one lock protocol that slots, buckets
// and the blocks of hash chains share; the lookup that holds a unit for one
// statement, the preconnected units, the file nodes, and the preparation and
// reset of the locks (unit_table.cpp, unit_locks.cpp, file_nodes.cpp,
// lock_tables.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "units/table/unit_block.h"

namespace riroze {

// Statement kinds passed to find_unit.
enum StatementKind : int32_t {
  STATEMENT_FORMATTED_SEQUENTIAL_INPUT = 1,
  STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT = 5,
};

inline constexpr int kUnitFixedSlots = 105;   // units -5 to 99
inline constexpr int kUnitHashBuckets = 521;  // every other unit number
inline constexpr int kUnitTableSlots = kUnitFixedSlots + kUnitHashBuckets;  // 626
inline constexpr int kFileNodeBuckets = 521;

struct UnitSlot {
  LockRecord lock;
  UnitBlock* first = nullptr;  // the fixed slot's block, or the head of a hash chain
};

struct UnitTable {
  UnitSlot slots[kUnitTableSlots];
};

struct FileNodeBucket {
  LockRecord lock;
  FileNode* first = nullptr;  // chain ordered by byte comparison of the names
};

struct FileNodeTable {
  FileNodeBucket buckets[kFileNodeBuckets];
};

extern UnitTable g_unit_table;
extern FileNodeTable g_file_nodes;

// The slot of a unit number: unit + 5 for -5 to 99, else its hash bucket.
int unit_slot_index(int32_t unit);
// The FileNodeTable bucket of a name.
uint32_t file_node_bucket(const char* name);

// Notes that the lock `lock` has been taken, so that the lock
// reset visits it: the reset visits only the slot and bucket locks taken
// since the last reset, and the locks of hash-chain blocks only when one of
// them was taken. Every other lock is still in the state the reset gives.
void note_lock_taken(const LockRecord& lock);

// The same for the lock of slot `index` of the UnitTable, for the statements'
// own path: one bit per slot, then one per file-node bucket.
inline constexpr int kTrackedLocks = kUnitTableSlots + kFileNodeBuckets;
extern std::atomic<uint64_t> g_taken_locks[(kTrackedLocks + 63) / 64];
inline void note_slot_lock_taken(int index) {
  std::atomic<uint64_t>& bits = g_taken_locks[index / 64];
  const uint64_t bit = uint64_t{1} << (index % 64);
  // Relaxed: the bit carries no data of its own; the reset that reads it
  // writes every field of the lock it names.
  if ((bits.load(std::memory_order_relaxed) & bit) == 0) bits.fetch_or(bit, std::memory_order_relaxed);
}

// Set when the first block enters a hash chain: until then the exit walk has
// no bucket to search.
extern std::atomic<bool> g_units_chained;

// The thread whose hold has the interrupt and abort signals ignored in
// asynchronous mode (kNoThread when none): the locks it takes inside that
// hold leave the two signal actions alone. Cleared by the lock reset.
extern std::atomic<uint32_t> g_signals_ignored_by;

// Takes a lock as a statement does in the current reentrancy mode. Threaded:
// a lock whose word and mutex are both free is taken at once (the first
// step, take_uncontended); otherwise spin on the lock word with the global-lock schedule, make the mutex on first
// use, wait for it, take the lock word again. Other modes: the lock word is a
// plain flag that fails at once when set; asynchronous mode also sets the
// interrupt and abort signals to ignore. Records the caller as holder.
// 0, or 152 when the lock was not obtained.
int take_lock(LockRecord& lock);
// Releases a lock taken by take_lock, undoing what the take did.
void drop_lock(LockRecord& lock);
// True when the calling thread holds the lock.
bool held_by_caller(const LockRecord& lock);

// Clears every field of the connection, keeping the unit number, the lock
// fields, the chain link, the statement link and the static-block mark; the
// handle becomes invalid. Frees nothing: callers release what the block owns.
void clear_connection_fields(UnitBlock* unit);

// Frees the name, the buffer and the format state of a block.
void free_unit_storage(UnitBlock* unit);

// True when the handle is one of the process's three standard handles.
bool is_standard_handle(platform::Handle handle);

// Completes and writes the output record that another unit left waiting in a
// file node (non-advancing output), counts it and clears output_pending; a
// failure is reported against that unit.
void finish_waiting_output(FileNode* node);

// Enters the seven static blocks (-4, -3, -2, -1, 0, 5, 6) in their slots.
void preconnect_units();
// 0 with *out held, or 40, 41, 152, 32.
int find_unit(int32_t unit, int32_t kind, uint64_t* statement, UnitBlock** out);
// Ends the statement: the unit's lock is released.
void release_unit(UnitBlock* unit);
void attach_file_node(UnitBlock* unit);
void detach_file_node(UnitBlock* unit);
// Resets every lock of the lock tables (final step of exit_handler).
void reset_unit_locks();
// Prepares the lock tables of the unit table and file-node registry once per
// process (under its own global lock; 152 ends the process).
void prepare_lock_tables();
// Resets every lock of the lock tables once per `done` flag, under `lock`; a
// lock that cannot be taken ends the process with 152.
void reset_lock_tables_once(LockWord* lock, std::atomic<uint32_t>* done);
// The unit's name as reports show it: its file name, or "Unknown" in quotes.
const char* unit_display_name(const UnitBlock* unit);

}  // namespace riroze
