// The run-time layer's process-wide state: RuntimeGlobals, the reentrancy
// mode and the ExceptionContext record.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/global_lock.h"
#include "runtime/record_settings.h"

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

// Makes the process's one ExceptionContext record available.
void make_exception_context_available();
// Releases the ExceptionContext: clears the pointer and the record's fields
// (safe to repeat; the record itself is never freed).
void release_runtime_exception_context();

}  // namespace riroze
