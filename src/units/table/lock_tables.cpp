// Preparing and resetting the lock tables of the unit table and the file-node
// registry, once per process and once more at exit.
#include <atomic>
#include <cstdint>

#include "diagnostics/process_exit.h"
#include "runtime/global_lock.h"
#include "units/table/unit_hold.h"
#include "units/table/unit_table.h"

namespace riroze {

std::atomic<uint32_t> g_lock_tables_ready{0};

namespace {

LockWord g_lock_table_lock{0};

}  // namespace

void reset_lock_tables_once(LockWord* lock, std::atomic<uint32_t>* done) {
  if (done->load(std::memory_order_acquire) != 0) return;
  if (acquire_global_lock(lock) != 0) {
    const int32_t status = DIAG_LOCK_UNRESOLVED;
    exit_with_status(&status);
  }
  if (done->load(std::memory_order_relaxed) == 0) {
    reset_unit_locks();
    done->store(1, std::memory_order_release);
  }
  release_global_lock(lock);
}

void prepare_lock_tables() { reset_lock_tables_once(&g_lock_table_lock, &g_lock_tables_ready); }

}  // namespace riroze
