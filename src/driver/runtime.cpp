// Run-time initialisation and finish, the global spin lock, env_flag and the
// record settings.
#include "driver/runtime.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/processor.h"
#include "platform/threads.h"
#include "units/unit_block.h"

namespace riroze {

RuntimeGlobals g_runtime = {
    /*init_lock=*/{0},
    /*initialised=*/0,
    /*reentrancy_mode=*/{REENTRANCY_THREADED},
    /*exit_status=*/{0},
    /*units_created=*/{0},
    /*stop_lock=*/{0},
    /*stop_entered=*/0,
    /*exception_context=*/{nullptr},
    /*settings=*/{0, 0, 0, 0},
};

namespace {

// The one ExceptionContext of the process (see runtime.h).
ExceptionContext g_exception_context_record{};

LockWord g_lock_table_lock{0};
std::atomic<uint32_t> g_lock_tables_ready{0};

// Sleep after failed attempt `attempt` (a multiple of 100), in milliseconds.
uint32_t backoff_ms(uint32_t attempt) {
  if (attempt < 90000) return 0;
  if (attempt < 120000) return 50;
  if (attempt < 180000) return 100;
  if (attempt < 359800) return 5250;
  return 250;
}

void release_exception_context() {
  ExceptionContext* context = g_runtime.exception_context.exchange(nullptr);
  if (context == nullptr) return;
  context->exception_info.store(nullptr);
  context->return_after_report.store(0);
  context->debugger_notified.store(0);
}

}  // namespace

int acquire_global_lock(LockWord* lock) {
  for (uint32_t attempt = 1; attempt <= 359999; ++attempt) {
    if (lock->exchange(1, std::memory_order_acquire) == 0) return 0;
    if (attempt % 100 == 0) platform::threads().sleep_ms(backoff_ms(attempt));
  }
  return DIAG_LOCK_UNRESOLVED;
}

void release_global_lock(LockWord* lock) { lock->store(0, std::memory_order_release); }

bool env_flag(const char* name) {
  // Null for a name that is missing, unset or set to nothing.
  const char* value = platform::environment_value(name);
  if (value == nullptr) return false;
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
  if (first == 't' || first == 'y') return true;
  bool nonzero = false;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (*p != '0') nonzero = true;
  }
  return nonzero;
}

int32_t parse_record_setting(const char* value, int kind) {
  if (value == nullptr) return SETTING_UNSET;
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return SETTING_INVALID;
  int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > 0x80000000LL) return SETTING_INVALID;
  }
  if (*p != '\0') return SETTING_INVALID;
  if (negative) number = -number;
  if (number > INT32_MAX || number < INT32_MIN) return SETTING_INVALID;
  switch (kind) {
    case 0:  // block size
      if (number < 0 || number > 2147467264) return SETTING_INVALID;
      return static_cast<int32_t>((number + 511) / 512 * 512);
    case 1:  // buffer count
      if (number < 0 || number > 127) return SETTING_INVALID;
      return static_cast<int32_t>(number);
    default:  // record lengths
      if (number < 0) return SETTING_INVALID;
      return static_cast<int32_t>(number);
  }
}

void read_record_settings() {
  using platform::environment_value;
  g_runtime.settings.block_size = parse_record_setting(environment_value("FORT_BLOCKSIZE"), 0);
  g_runtime.settings.buffer_count = parse_record_setting(environment_value("FORT_BUFFERCOUNT"), 1);
  g_runtime.settings.fmt_recl = parse_record_setting(environment_value("FORT_FMT_RECL"), 2);
  g_runtime.settings.ufmt_recl = parse_record_setting(environment_value("FORT_UFMT_RECL"), 3);
}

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

void runtime_init(int* argc, char*** argv) {
  // The multi-image module is never loaded in this system; its hook is not offered.
  (void)argc;
  (void)argv;
  prepare_lock_tables();
  (void)acquire_global_lock(&g_runtime.init_lock);
  if (g_runtime.initialised == 0) {
    g_runtime.exception_context.store(&g_exception_context_record);
    platform::at_exit(&release_exception_context);
    register_console_control_handler();
    if (env_flag("FOR_NOERROR_DIALOGS")) platform::set_error_mode_no_dialogs();
    platform::clear_float_status();
    preconnect_units();
    read_record_settings();
    g_runtime.initialised = 1;
  }
  release_global_lock(&g_runtime.init_lock);
}

int32_t set_reentrancy_mode(const int32_t* mode) {
  const int32_t previous = g_runtime.reentrancy_mode.load();
  if (*mode != REENTRANCY_QUERY) g_runtime.reentrancy_mode.store(*mode);
  return previous;
}

int32_t runtime_finish() {
  claim_process_ending();
  release_message_module();
  return exit_handler();
}

void exit_with_status(const int32_t* status) {
  claim_process_ending();
  exit_handler();
  platform::exit_process(status != nullptr ? *status : 0);
}

void release_runtime_exception_context() { release_exception_context(); }

}  // namespace riroze
