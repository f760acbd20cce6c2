// The run-time layer's process-wide state and its start-up and finish:
// RuntimeGlobals, the reentrancy mode, the global spin lock, env_flag and the
// four record settings read from the environment.
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze {

struct ExceptionInfo;  // a processor exception: record and context (platform/exceptions.h)

enum ReentrancyMode : int32_t {
  REENTRANCY_NONE = 0,
  REENTRANCY_ASYNCHRONOUS = 1,
  REENTRANCY_THREADED = 2,
  REENTRANCY_QUERY = 3,
};

// Made available by runtime_init; filled by the exception reporter and read by
// the error disposition and the traceback, on whichever thread reports. The
// record lives in static storage for the whole process: a thread that took
// its address before the exit sequence released it still reads valid (by
// then cleared) fields, never freed memory. The fields are atomic because
// the main thread's exception report and the control thread's report and
// exit sequence may touch them at the same moment.
struct ExceptionContext {
  std::atomic<ExceptionInfo*> exception_info;
  std::atomic<int32_t> return_after_report;
  std::atomic<int32_t> debugger_notified;
};

// A global lock: 0 free, 1 held.
using LockWord = std::atomic<uint32_t>;

// Setting values: -1 unset, -2 invalid, otherwise the value.
inline constexpr int32_t SETTING_UNSET = -1;
inline constexpr int32_t SETTING_INVALID = -2;

struct RecordSettings {
  int32_t block_size;    // FORT_BLOCKSIZE, rounded up to a multiple of 512
  int32_t buffer_count;  // FORT_BUFFERCOUNT, 0 to 127
  int32_t fmt_recl;      // FORT_FMT_RECL
  int32_t ufmt_recl;     // FORT_UFMT_RECL
};

struct RuntimeGlobals {
  LockWord init_lock;
  uint32_t initialised;
  std::atomic<int32_t> reentrancy_mode;
  std::atomic<int32_t> exit_status;
  std::atomic<uint32_t> units_created;
  LockWord stop_lock;
  uint32_t stop_entered;
  std::atomic<ExceptionContext*> exception_context;
  RecordSettings settings;
};

extern RuntimeGlobals g_runtime;

// Diagnostic number of a global lock that could not be taken.
inline constexpr int DIAG_LOCK_UNRESOLVED = 152;

// Test-and-set spin lock with the back-off schedule; 0 when taken, 152 after
// attempt 359999 failed. Sleeps through platform::threads().
int acquire_global_lock(LockWord* lock);
void release_global_lock(LockWord* lock);

// The truth test of every on/off environment variable.
bool env_flag(const char* name);

// Parses one numeric setting the way runtime_init does; exposed for tests.
// `kind`: 0 block size, 1 buffer count, 2 and 3 record lengths.
int32_t parse_record_setting(const char* value, int kind);
// Reads the four settings from the environment into g_runtime.settings.
void read_record_settings();

void runtime_init(int* argc, char*** argv);
int32_t set_reentrancy_mode(const int32_t* mode);
int32_t runtime_finish();

// Releases the ExceptionContext: clears the pointer and the record's fields
// (safe to repeat; the record itself is never freed).
void release_runtime_exception_context();

// Closes every unit and returns exit_status (exit_handler.cpp).
int32_t exit_handler();
// exit_handler, then the platform's exit with *status (0 when null).
[[noreturn]] void exit_with_status(const int32_t* status);

// Prepares the lock tables of the unit table and file-node registry once per
// process (under its own global lock; 152 ends the process).
void prepare_lock_tables();
// Resets every lock of the lock tables once per `done` flag, under `lock`; a
// lock that cannot be taken ends the process with 152.
void reset_lock_tables_once(LockWord* lock, std::atomic<uint32_t>* done);

// The statement flags word that every statement of the dialogue passes.
inline constexpr uint64_t DIALOGUE_FLAGS = 0x208384FF00ull;

// Bit k of byte b of a statement flags word.
constexpr bool flag_bit(uint64_t flags, int byte, int bit) {
  return ((flags >> (byte * 8 + bit)) & 1u) != 0;
}

}  // namespace riroze
