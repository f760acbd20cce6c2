// Run-time initialisation and finish.
#include "driver/runtime.h"

#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "platform/process.h"
#include "platform/processor.h"
#include "runtime/environment_variables.h"
#include "runtime/exit_sequence.h"
#include "runtime/global_lock.h"
#include "units/table/unit_table.h"

namespace riroze {

// The start-up frame calls this twice, from a static initialiser with null pointers and again
// inside the guarded region. The exit sequence and lock tables are set up on both calls, the rest
// only while initialised is 0.
void runtime_init(int* argc, char*** argv) {
  // The multi-image module is never loaded in this system; its hook is not offered.
  (void)argc;
  (void)argv;
  register_exit_sequence(&exit_handler);
  prepare_lock_tables();
  (void)acquire_global_lock(&g_runtime.init_lock);
  // Tested after init_lock is requested, since the lock tables must be ready before it can be
  // used.
  if (g_runtime.initialised == 0) {
    make_exception_context_available();
    platform::at_exit(&release_runtime_exception_context);
    register_console_control_handler();
    if (env_on(EnvFlag::FOR_NOERROR_DIALOGS)) platform::set_error_mode_no_dialogs();
    platform::clear_float_status();
    preconnect_units();
    read_record_settings();
    g_runtime.initialised = 1;
  }
  release_global_lock(&g_runtime.init_lock);
}

int32_t set_reentrancy_mode(const int32_t* mode) {
  // Relaxed: a take excludes through the lock word in every mode (see take_uncontended).
  const int32_t previous = g_runtime.reentrancy_mode.load(std::memory_order_relaxed);
  if (*mode != REENTRANCY_QUERY) g_runtime.reentrancy_mode.store(*mode, std::memory_order_relaxed);
  return previous;
}

int32_t runtime_finish() {
  claim_process_ending();
  release_message_module();
  // The exit status returned here becomes main's return value.
  return exit_handler();
}

}  // namespace riroze
