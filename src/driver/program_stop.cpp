// Program stop: reports raised floating-point flags when asked, writes the
// optional stop message as one record, runs the exit handler and ends the
// process with the stop code, or 0.
#include "driver/program_stop.h"

#include <cstring>

#include "diagnostics/control_events.h"
#include "diagnostics/diagnostics.h"
#include "driver/runtime.h"
#include "platform/process.h"
#include "platform/processor.h"
#include "platform/threads.h"
#include "runtime/global_lock.h"
#include "runtime/runtime_state.h"
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units/records/record_io.h"
#include "units/records/io_error_return.h"
#include "units/records/record_output.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

// The thread that entered the stop; a stop on another thread waits for it.
std::atomic<uint32_t> g_stop_thread{0};

struct FloatWarning {
  uint32_t mask;
  int32_t number;
};
constexpr FloatWarning kFloatWarnings[] = {
    {0x04, DIAG_IEEE_DIVIDE_BY_ZERO},
    {0x01, DIAG_IEEE_INVALID},
    {0x08, DIAG_IEEE_OVERFLOW},
    {0x10, DIAG_IEEE_UNDERFLOW},
};

// Copies a catalogue text into a 64-byte buffer, NUL-filled; returns its length.
std::size_t take_catalogue_text(int32_t number, char (&buffer)[64]) {
  std::memset(buffer, 0, sizeof buffer);
  const char* text = diagnostic_text(number, 0);
  std::size_t len = std::strlen(text);
  if (len > sizeof buffer - 1) len = sizeof buffer - 1;
  std::memcpy(buffer, text, len);
  return len;
}

[[noreturn]] void finish(int32_t code, int32_t code_present) {
  exit_handler();
  platform::exit_process(code_present == 1 ? code : 0);
}

}  // namespace

int32_t program_stop(const char* message, int32_t length, uint64_t flags, int32_t code,
                     int32_t code_present) {
  (void)acquire_global_lock(&g_runtime.stop_lock);
  if (g_runtime.stop_entered != 0) {
    // A stop is already under way. On another thread it will end the process
    // with its own status: wait for that instead of ending with 0 now.
    release_global_lock(&g_runtime.stop_lock);
    // Relaxed: written and read under the stop lock.
    if (g_stop_thread.load(std::memory_order_relaxed) != platform::threads().current_thread_id()) {
      for (;;) platform::threads().sleep_ms(1000);
    }
    platform::exit_process(0);
  }
  g_runtime.stop_entered = 1;
  g_stop_thread.store(platform::threads().current_thread_id(), std::memory_order_relaxed);
  // The stop ends the process, unless a control event already does.
  claim_process_ending();

  const bool compatibility = flag_set(flags, FLAG_COMPATIBILITY);
  const bool handles_errors = flag_set(flags, FLAG_ERROR_HANDLER);
  if (flag_set(flags, FLAG_REPORT_FLOAT_FLAGS)) {
    const uint32_t raised = platform::float_status_flags();
    for (const FloatWarning& warning : kFloatWarnings) {
      if ((raised & warning.mask) != 0) issue_diagnostic(warning.number, 0);
    }
  }

  if (length <= 0 && !compatibility) finish(code, code_present);

  // The record: the message itself, or the standard texts under compatibility defaults.
  static char stop_text[64];
  static char return_code_text[64];
  const char* head = nullptr;
  std::size_t head_length = 0;
  const char* tail = message;
  std::size_t tail_length = length > 0 ? static_cast<std::size_t>(length) : 0;
  if (compatibility) {
    if (code_present == 1) {
      head_length = take_catalogue_text(DIAG_RETURN_CODE_TEXT, return_code_text);
      head = return_code_text;
    } else if (tail_length == 0) {
      head_length = take_catalogue_text(DIAG_STOP_TEXT, stop_text);
      head = stop_text;
    }
  }

  // The message unit: looked up, and connected on first use. A failure of
  // either goes back to a caller that handles errors itself; otherwise it is
  // reported with the file name "unknown".
  const int32_t unit_number = compatibility ? 6 : 0;
  uint64_t statement[2] = {0, 0};
  UnitBlock* unit = nullptr;
  int status = find_unit(unit_number, STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement, &unit);
  if (status == 0 && !unit->connection.has(UNIT_OPENED)) {
    unit->connection_flags = flags;
    status = connect_implicitly(unit, "SEQUENTIAL", "UNKNOWN", "FORMATTED");
    if (status != 0) {
      reset_unit_connection(unit);
      release_unit(unit);
    }
  }
  if (status != 0) {
    if (handles_errors) return status;
    issue_diagnostic(status, 2, unit_number, "unknown");
    finish(code, code_present);
  }
  // A failed write is disposed of as a statement's: returned to a caller
  // that handles errors itself, reported otherwise.
  begin_statement(unit, flags, false);

  // One record: the text (with one blank first under FIRST_CHARACTER), completed.
  const std::size_t total = head_length + tail_length;
  status = begin_record(unit);
  if (status == 0 && unit->connection.carriage_control() == FIRST_CHARACTER) {
    status = append_record_bytes(unit, " ", 1);
  }
  if (status == 0 && head_length > 0) status = append_record_bytes(unit, head, head_length);
  if (status == 0 && tail_length > 0) status = append_record_bytes(unit, tail, tail_length);
  if (status == 0) status = complete_record(unit);
  if (status == 0 || (unit->connection.handle == platform::kInvalidHandle && total > 0)) {
    // A console program shows no message box for an unwritable stop message.
    unit->marks.error_handler = unit->marks.end_handler = unit->marks.eor_handler = unit->marks.silent_conversion = false;
    release_unit(unit);
    finish(code, code_present);
  }
  const int32_t result = io_error_return(DISPOSE_RELEASE, status, status, unit);
  if (handles_errors) return result;
  finish(code, code_present);
}

}  // namespace riroze
