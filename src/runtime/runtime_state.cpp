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

void make_exception_context_available() { g_runtime.exception_context.store(&g_exception_context_record); }

void release_runtime_exception_context() {
  ExceptionContext* context = g_runtime.exception_context.exchange(nullptr);
  if (context == nullptr) return;
  context->exception_info.store(nullptr);
  context->return_after_report.store(0);
  context->debugger_notified.store(0);
}

}  // namespace riroze
