// The exit handler: the run-time layer's last work before the process ends.
// Releases the ExceptionContext, closes every connected unit in slot order and
// resets the unit locks; returns exit_status.
#include <cstdint>

#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/internal_checks.h"
#include "driver/runtime.h"
#include "platform/files.h"
#include "runtime/global_lock.h"
#include "runtime/runtime_state.h"
#include "units/connection/close_unit.h"
#include "units/table/exit_walk.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

LockWord g_final_reset_lock{0};
std::atomic<uint32_t> g_final_reset_done{0};
// Set while a call walks the units. The walk's stall guard is the walking
// thread's alone, so a second walk must never run beside the first.
std::atomic<bool> g_walking{false};

// The longest name a unit shows: 256 characters of at most two bytes each
// (an ANSI code page).
constexpr std::size_t kMaxShownName = 2 * 256;

// Resets every lock of the lock tables once per process.
void final_lock_reset() { reset_lock_tables_once(&g_final_reset_lock, &g_final_reset_done); }

}  // namespace

int32_t exit_handler() {
  release_runtime_exception_context();
  // Only the first call that finds units walks them. A call made while a walk
  // is under way returns at once, whether it is nested (a diagnostic raised
  // during the walk) or comes from another thread (whose units created since
  // the walk began are left to the process's end).
  // The status and the count of units created are read and written
  // sequentially consistent, as every step of the process ending; the walk
  // mark is a try-lock (acquire to take, release to give back).
  if (g_runtime.units_created.load(std::memory_order_seq_cst) == 0) {
    return g_runtime.exit_status.load(std::memory_order_seq_cst);
  }
  if (g_walking.exchange(true, std::memory_order_acquire)) return g_runtime.exit_status.load(std::memory_order_seq_cst);
  if (g_runtime.units_created.exchange(0, std::memory_order_seq_cst) == 0) {
    g_walking.store(false, std::memory_order_release);
    return g_runtime.exit_status.load(std::memory_order_seq_cst);
  }
  // Relaxed: a take excludes through the lock word in every mode (see take_uncontended).
  g_runtime.reentrancy_mode.store(REENTRANCY_ASYNCHRONOUS, std::memory_order_relaxed);

  int32_t cursor = -1;
  for (;;) {
    UnitBlock* unit = nullptr;
    int32_t next_cursor = -1;
    const int result = next_unit_at_exit(cursor_past_untouched_blocks(cursor), &unit, &next_cursor);
    if (result == 0 && unit == nullptr) break;
    if (result == DIAG_UNIT_ALREADY_HELD) {
      cursor = next_cursor;
      continue;
    }
    // While a control event ends the process, a unit that another thread keeps
    // (a read the event did not cut short) is left to the process's end: the
    // event's report stays the only one.
    if (result == DIAG_LOCK_UNRESOLVED &&
        ((next_cursor >= 1 && next_cursor <= 11) || control_event_in_progress())) {
      cursor = next_cursor;
      continue;
    }
    if (result != 0) {
      report_internal_check("exit_handler", CHECK_EXIT_WALK);
      break;
    }
    if (unit->connection.has(UNIT_OPENED)) {
      unit->marks.closing_at_exit = true;
      // The close releases the unit's name even when it fails; its report
      // names the file that could not be closed, so keep what it shows first.
      char name[kMaxShownName + 1];
      (void)platform::files().display_name(unit_display_name(unit), name, sizeof name);
      const int closed = close_unit(unit);
      if (closed != 0) {
        unit->connection.set(UNIT_OPENED, false);
        issue_diagnostic(closed, 2, unit->unit_number, name);
      }
    }
    if (release_unit_at_exit(unit) != 0) report_internal_check("exit_handler", CHECK_EXIT_RELEASE);
    cursor = next_cursor;
  }
  g_walking.store(false, std::memory_order_release);
  final_lock_reset();
  return g_runtime.exit_status.load(std::memory_order_seq_cst);
}

}  // namespace riroze
