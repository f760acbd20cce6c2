// The processor exception tables as data, and the one lookup over them.
#include "diagnostics/exception_tables.h"

#include "platform/signals.h"
#include "runtime/diagnostic_numbers.h"

namespace riroze {

namespace {
// A row that carries one of these signals lets a handler the program installed for it take the
// exception before anything is reported; 0 in a row skips that step.
constexpr int32_t kSegv = platform::kSignalSegment;
constexpr int32_t kIll = platform::kSignalIllegal;
constexpr int32_t kFpe = platform::kSignalFloating;
}  // namespace

// Low codes are distinct, so row order does not affect the result. The header's extern declaration
// gives this const table external linkage.
const ExceptionRow kExceptionRows[] = {
    {0x0002, 0, DIAG_MISALIGNMENT, false},                      // datatype misalignment
    {0x0003, 0, DIAG_BREAKPOINT, false},                        // breakpoint
    {0x0004, 0, DIAG_SINGLE_STEP, false},                       // single step
    {0x0005, kSegv, DIAG_ACCESS_VIOLATION, false},              // access violation
    {0x0006, 0, DIAG_IN_PAGE_ERROR, false},                     // in-page error
    {0x001D, kIll, DIAG_ILLEGAL_INSTRUCTION, false},            // illegal instruction
    {0x0025, 0, DIAG_NONCONTINUABLE, false},                    // non-continuable exception
    {0x0026, 0, DIAG_INVALID_DISPOSITION, false},               // invalid disposition
    {0x008C, 0, DIAG_ARRAY_BOUNDS_EXCEEDED, false},             // array bounds exceeded
    {0x008D, kFpe, DIAG_DENORMAL_OPERAND, false},               // denormal operand
    {0x008E, kFpe, DIAG_FLOAT_DIVIDE_BY_ZERO, true},            // floating divide by zero
    {0x008F, kFpe, DIAG_FLOAT_INEXACT, true},                   // floating inexact result
    {0x0090, kFpe, DIAG_FLOAT_INVALID, true},                   // floating invalid operation
    {0x0091, kFpe, DIAG_FLOAT_OVERFLOW, true},                  // floating overflow
    {0x0092, 0, DIAG_FLOAT_STACK_CHECK, false},                 // floating stack check
    {0x0093, kFpe, DIAG_FLOAT_UNDERFLOW, true},                 // floating underflow
    {0x0094, 0, DIAG_EXCEPTION_INTEGER_DIVIDE, false},          // integer divide by zero
    {0x0095, 0, DIAG_EXCEPTION_INTEGER_OVERFLOW, false},        // integer overflow
    {0x0096, 0, DIAG_PRIVILEGED_INSTRUCTION, false},            // privileged instruction
    {0x00FD, 0, DIAG_STACK_OVERFLOW, false},                    // stack overflow
    {0x02B4, kFpe, DIAG_FLOAT_INVALID, true},                   // multiple floating faults
    {0x02B5, kFpe, DIAG_FLOAT_INVALID, true},                   // multiple floating traps
};
// Counted here because the header declares the array without a bound, so sizeof works only where
// the initializer is visible.
const std::size_t kExceptionRowCount = sizeof kExceptionRows / sizeof kExceptionRows[0];

// Row -7 consults the floating-point signal like -3 to -6, yet its report is not made a returning
// one below.
const TrapRow kTrapRows[] = {
    {-1, 0, DIAG_INTEGER_OVERFLOW},
    {-2, 0, DIAG_INTEGER_DIVIDE_BY_ZERO},
    {-3, kFpe, DIAG_FLOAT_OVERFLOW},
    {-4, kFpe, DIAG_FLOAT_DIVIDE_BY_ZERO},
    {-5, kFpe, DIAG_FLOAT_UNDERFLOW},
    {-6, kFpe, DIAG_FLOAT_INVALID},
    {-7, kFpe, DIAG_FLOAT_INEXACT},
    {-8, 0, DIAG_DECIMAL_OVERFLOW},
    {-9, 0, DIAG_DECIMAL_DIVIDE_BY_ZERO},
    {-10, 0, DIAG_DECIMAL_INVALID},
    {-11, 0, DIAG_RESERVED_OPERAND},
    {-12, 0, DIAG_ASSERTION_ERROR},
    {-13, 0, DIAG_NULL_POINTER},
    {-14, 0, DIAG_TRAP_STACK_OVERFLOW},
    {-15, 0, DIAG_STRING_LENGTH},
    {-16, 0, DIAG_SUBSTRING},
    {-17, 0, DIAG_RANGE},
    {-18, 0, DIAG_INDEX_OUT_OF_BOUNDS},
};
const std::size_t kTrapRowCount = sizeof kTrapRows / sizeof kTrapRows[0];

// Searches one of the two tables by linear scan and falls back to a general diagnostic, so each
// code gets a number. Table rows leave argc at 0, and the reporter then issues them without
// arguments.
ExceptionDiagnostic classify_exception(uint32_t code, int32_t trap_code) {
  // The high half, which holds the severity bits, is dropped: 0xC0000005 and 0x80000005 both find
  // row 0x0005.
  const uint16_t low = static_cast<uint16_t>(code & 0xFFFF);
  ExceptionDiagnostic d = {0, 0, EXCEPTION_REPORT, 0, {0, 0}};
  if (low == kTrapLowCode) {
    for (std::size_t i = 0; i < kTrapRowCount; ++i) {
      if (kTrapRows[i].trap_code != trap_code) continue;
      d.number = kTrapRows[i].number;
      d.signal = kTrapRows[i].signal;
      if (trap_code <= -3 && trap_code >= -6) d.action = EXCEPTION_REPORT_RETURNING;
      return d;
    }
    // These codes have no rows because the subscript position is computed from the code: -19 gives
    // 19 - 18 = 1 and -49 gives 31.
    if (trap_code <= -19 && trap_code >= -49) {
      d.number = DIAG_INDEX_OUT_OF_BOUNDS_FOR;
      d.argc = 1;
      d.args[0] = -static_cast<long>(trap_code) - 18;
      return d;
    }
    // Also reached with trap code 0, which the reporter passes when the exception record has no
    // parameters.
    d.number = DIAG_GENTRAP;
    d.argc = 2;
    d.args[0] = d.args[1] = trap_code;
    return d;
  }
  for (std::size_t i = 0; i < kExceptionRowCount; ++i) {
    if (kExceptionRows[i].low_code != low) continue;
    d.number = kExceptionRows[i].number;
    d.signal = kExceptionRows[i].signal;
    // Makes the reporter store the row's number as the exit status after the report.
    if (kExceptionRows[i].floating) d.action = EXCEPTION_REPORT_FLOATING;
    return d;
  }
  // A missing exception record ends here too, since the reporter then passes code 0.
  d.number = DIAG_UNLISTED_EXCEPTION;
  d.argc = 2;
  // Both arguments carry the low half only, not the full code.
  d.args[0] = d.args[1] = low;
  return d;
}

}  // namespace riroze
