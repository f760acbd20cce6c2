// The processor exception reporter and the guarded region's filter.
//
// The reporter defers, in this order, to FOR_IGNORE_EXCEPTIONS, to a signal
// handler that the program installed for the row's signal, and to a debugger
// for the breakpoint row; otherwise it raises the row's diagnostic. Severe
// rows end the process in the disposition unless a debugger is present; the
// hardware floating-point rows return after the report and leave the region
// with exit_status set to the row's number.
//
// The exception may have struck while its thread held a lock (the heap's, a
// stream's, the loader's): nothing on this path asks for one. Its report
// takes the buffer reserved for it (report_buffer.cpp).
#include <cstdint>

#include "diagnostics/diagnostics.h"
#include "diagnostics/exception_filter.h"
#include "diagnostics/exception_tables.h"
#include "diagnostics/report_internal.h"
#include "platform/exceptions.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "runtime/environment_variables.h"
#include "runtime/runtime_state.h"

namespace riroze {

namespace {

// The five codes that go through the IEEE floating-point step first.
bool is_ieee_code(uint32_t code) {
  return code == 0xC000008E || code == 0xC000008F || code == 0xC0000090 ||
         code == 0xC0000091 || code == 0xC0000093;
}

// A handler function that the program installed, as opposed to the default,
// ignore and the two further special actions.
bool is_program_handler(platform::SignalAction action) {
  return action != 0 && action != 1 && action != 3 && action != 4;
}

bool debugger_test() {
  return platform::process().debugger_present() || env_on(EnvFlag::FOR__IS_DEBUGGER_PRESENT);
}

void raise_row(const ExceptionDiagnostic& d) {
  if (d.argc == 1) {
    issue_diagnostic(d.number, 1, static_cast<int>(d.args[0]));
  } else if (d.argc == 2) {
    issue_diagnostic(d.number, 2, d.args[0], d.args[1]);
  } else {
    issue_diagnostic(d.number, 0);
  }
}

// Marks the reporting thread for as long as the filter runs.
class FaultReportScope {
 public:
  FaultReportScope() { diag::begin_fault_report(); }
  ~FaultReportScope() { diag::end_fault_report(); }
  FaultReportScope(const FaultReportScope&) = delete;
  FaultReportScope& operator=(const FaultReportScope&) = delete;
};

// The platform's IEEE step decodes the faulting instruction for a handler
// that is handed the decoded record; nothing of that record is used here, so
// the step is the reporter itself.
int ieee_step(ExceptionInfo* info, int* signal_number, platform::SignalAction* action) {
  return exception_report_filter(info, signal_number, action);
}

}  // namespace

int exception_report_filter(ExceptionInfo* info, int* signal_number,
                            platform::SignalAction* action) {
  *signal_number = 0;
  *action = 0;
  if (env_on(EnvFlag::FOR_IGNORE_EXCEPTIONS)) return platform::kFilterDecline;
  const FaultReportScope scope;

  const ExceptionRecord* record = info != nullptr ? info->record : nullptr;
  const uint32_t code = record != nullptr ? record->code : 0;
  int32_t trap_code = 0;
  if ((code & 0xFFFF) == kTrapLowCode && record->parameter_count >= 1) {
    trap_code = static_cast<int32_t>(record->parameters[0]);
  }
  const ExceptionDiagnostic row = classify_exception(code, trap_code);

  ExceptionContext* context = g_runtime.exception_context.load(std::memory_order_acquire);
  // The exception's details are published with the pointer (release) for a
  // report that reads them (acquire); the two marks are values of their own
  // and need no order (relaxed).
  if (context != nullptr) context->exception_info.store(info, std::memory_order_release);
  const bool debugger = debugger_test();
  if (debugger && context != nullptr) context->return_after_report.store(1, std::memory_order_relaxed);

  if (row.signal != 0) {
    platform::SignalAction current = 0;
    if (platform::read_signal_action(row.signal, &current)) {
      *signal_number = row.signal;
      *action = current;
      // The platform's outer handling delivers the signal to the program's handler.
      if (is_program_handler(current)) return platform::kFilterDecline;
    }
  }

  if ((code & 0xFFFF) == kBreakpointLowCode && debugger) return platform::kFilterHandle;

  switch (row.action) {
    case EXCEPTION_REPORT_FLOATING:
      if (context == nullptr || context->debugger_notified.load(std::memory_order_relaxed) != 1) {
        if (context != nullptr) context->return_after_report.store(1, std::memory_order_relaxed);
        issue_diagnostic(row.number, 0);
      }
      g_runtime.exit_status.store(row.number, std::memory_order_seq_cst);
      break;
    case EXCEPTION_REPORT_RETURNING:
      if (context != nullptr) context->return_after_report.store(1, std::memory_order_relaxed);
      issue_diagnostic(row.number, 0);
      break;
    default:
      raise_row(row);  // a severe row ends the process here unless the report returns
      break;
  }

  // The disposition may have released the record; look it up again.
  context = g_runtime.exception_context.load(std::memory_order_acquire);
  if (context != nullptr) {
    context->exception_info.store(nullptr, std::memory_order_relaxed);
    context->return_after_report.store(0, std::memory_order_relaxed);
  }
  if (!debugger) return platform::kFilterHandle;
  if (context != nullptr && context->debugger_notified.load(std::memory_order_relaxed) == 0) {
    context->debugger_notified.store(1, std::memory_order_relaxed);
  }
  return platform::kFilterDecline;
}

int guard_filter(ExceptionInfo* info) {
  const uint32_t code = info != nullptr && info->record != nullptr ? info->record->code : 0;
  int signal_number = 0;
  platform::SignalAction action = 0;
  if (is_ieee_code(code)) {
    const int answer = ieee_step(info, &signal_number, &action);
    if (action != 0) platform::install_signal_action(signal_number, action);
    if (answer != platform::kFilterDecline) return answer;
  }
  const int answer = exception_report_filter(info, &signal_number, &action);
  if (action != 0) platform::install_signal_action(signal_number, action);
  return answer;
}

}  // namespace riroze
