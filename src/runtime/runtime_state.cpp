// The run-time layer's process-wide state and its one ExceptionContext record.
#include "runtime/runtime_state.h"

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

ExceptionContext g_exception_context_record{};

}  // namespace

// Release: the record is ready before a report finds it (acquire loads).
void make_exception_context_available() {
  g_runtime.exception_context.store(&g_exception_context_record, std::memory_order_release);
}

void release_runtime_exception_context() {
  ExceptionContext* context = g_runtime.exception_context.exchange(nullptr, std::memory_order_acq_rel);
  if (context == nullptr) return;
  context->exception_info.store(nullptr, std::memory_order_relaxed);
  context->return_after_report.store(0, std::memory_order_relaxed);
  context->debugger_notified.store(0, std::memory_order_relaxed);
}

}  // namespace riroze
