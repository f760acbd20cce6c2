// The processor exception tables: which diagnostic names an exception code,
// which signal's action is consulted first, and which rows are the hardware
// floating-point rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

// Main table, keyed by the low 16 bits of the exception code.
struct ExceptionRow {
  uint16_t low_code;
  int32_t signal;  // consulted first; 0 for none
  int32_t number;  // diagnostic number
  bool floating;   // hardware floating-point row
};

// Trap table, for low half 0x00AA, keyed by the trap code (first parameter).
struct TrapRow {
  int32_t trap_code;
  int32_t signal;
  int32_t number;
};

inline constexpr uint16_t kTrapLowCode = 0x00AA;
inline constexpr uint16_t kBreakpointLowCode = 0x0003;

extern const ExceptionRow kExceptionRows[];
extern const std::size_t kExceptionRowCount;
extern const TrapRow kTrapRows[];
extern const std::size_t kTrapRowCount;

// How an exception is to be reported.
enum ExceptionAction : int32_t {
  EXCEPTION_REPORT = 0,          // issue the diagnostic with its arguments
  EXCEPTION_REPORT_FLOATING = 1, // a hardware floating-point row
  EXCEPTION_REPORT_RETURNING = 2,// trap rows -3 to -6: the report returns
};

struct ExceptionDiagnostic {
  int32_t number;
  int32_t signal;  // 0 when no signal is consulted
  int32_t action;  // ExceptionAction
  int argc;        // 0, 1 (int argument) or 2 (two long arguments)
  long args[2];
};

// The diagnostic for exception code `code`; `trap_code` is read only for the
// trap exception (low half 0x00AA).
ExceptionDiagnostic classify_exception(uint32_t code, int32_t trap_code);

}  // namespace riroze
