// The disposition of a composed report: whether a traceback follows it,
// writing it, and whether the program goes on or ends, with which status.
#include <cstdlib>
#include <cstring>

#include "diagnostics/closing_wait.h"
#include "diagnostics/control_events.h"
#include "diagnostics/report_internal.h"
#include "diagnostics/report_io.h"
#include "platform/process.h"
#include "runtime/environment_variables.h"
#include "runtime/exit_sequence.h"
#include "runtime/runtime_state.h"

namespace riroze::diag {

namespace {

// Rows of lower severity that still carry a traceback.
bool traceback_row(int32_t number) {
  return number >= DIAG_TRACEBACK_REQUESTED && number <= DIAG_TRACEBACK_FAILED_CHECK;
}

void write_and_release(char* report, int32_t number) {
  if (report == nullptr) return;
  write_report(report, std::strlen(report), number);
  release_report_buffer(report);
}

}  // namespace

// The breakpoint trap runs only under a debugger that is really attached: the
// environment's debugger variables alone never trap, as a trap without a
// debugger would end a failing program with status 0.
void dispose_report(int32_t number, int32_t severity, char* report, ReportBufferKind kind) {
  const ReportIo& io = report_io();
  ExceptionContext* context = g_runtime.exception_context.load(std::memory_order_acquire);
  const bool trace_off = env_on(EnvFlag::FOR_DISABLE_STACK_TRACE);
  const bool returns_after_report = context != nullptr && context->return_after_report.load(std::memory_order_relaxed) != 0;

  if (severity != SEVERITY_SEVERE) {
    if (context != nullptr && !trace_off && kind == REPORT_BUFFER_FULL &&
        (returns_after_report || severity == SEVERITY_ERROR || traceback_row(number))) {
      io.append_traceback(context->exception_info.load(std::memory_order_acquire), report);
    }
    write_and_release(report, number);
    if (severity == SEVERITY_ERROR && !returns_after_report &&
        platform::process().debugger_present()) {
      platform::process().breakpoint_trap();
    }
    return;
  }

  // A report that ends the process is that process's one ending: a control
  // event that already ends it keeps this report from being written.
  if (!returns_after_report) claim_process_ending();
  if (!trace_off && context != nullptr && kind == REPORT_BUFFER_FULL) {
    io.append_traceback(context->exception_info.load(std::memory_order_acquire), report);
  }
  write_and_release(report, number);
  if (returns_after_report) return;
  (void)run_exit_sequence();
  wait_before_closing(ENDING_SEVERE_REPORT);
  if (platform::process().debugger_present()) platform::process().breakpoint_trap();
  if (env_on(EnvFlag::f77_dump_flag) || env_on(EnvFlag::riroze_dump_flag)) {
    platform::abort_process();
  }
  platform::exit_process(number & 0xFFFF);
}

}  // namespace riroze::diag
