// The processor exception tables as data, and the one lookup over them.
#include "diagnostics/exception_tables.h"

#include "platform/signals.h"

namespace riroze {

namespace {
constexpr int32_t kSegv = platform::SIGNAL_SEGMENT;
constexpr int32_t kIll = platform::SIGNAL_ILLEGAL;
constexpr int32_t kFpe = platform::SIGNAL_FLOATING;
constexpr int32_t kUnlistedException = 172;
constexpr int32_t kIndexedTrap = 155;
constexpr int32_t kUnlistedTrap = 156;
}  // namespace

const ExceptionRow kExceptionRows[] = {
    {0x0002, 0, 158, false},     // datatype misalignment
    {0x0003, 0, 159, false},     // breakpoint
    {0x0004, 0, 160, false},     // single step
    {0x0005, kSegv, 157, false}, // access violation
    {0x0006, 0, 167, false},     // in-page error
    {0x001D, kIll, 168, false},  // illegal instruction
    {0x0025, 0, 169, false},     // non-continuable exception
    {0x0026, 0, 171, false},     // invalid disposition
    {0x008C, 0, 161, false},     // array bounds exceeded
    {0x008D, kFpe, 162, false},  // denormal operand
    {0x008E, kFpe, 73, true},    // floating divide by zero
    {0x008F, kFpe, 140, true},   // floating inexact result
    {0x0090, kFpe, 65, true},    // floating invalid operation
    {0x0091, kFpe, 72, true},    // floating overflow
    {0x0092, 0, 163, false},     // floating stack check
    {0x0093, kFpe, 74, true},    // floating underflow
    {0x0094, 0, 164, false},     // integer divide by zero
    {0x0095, 0, 165, false},     // integer overflow
    {0x0096, 0, 166, false},     // privileged instruction
    {0x00FD, 0, 170, false},     // stack overflow
    {0x02B4, kFpe, 65, true},    // multiple floating faults
    {0x02B5, kFpe, 65, true},    // multiple floating traps
};
const std::size_t kExceptionRowCount = sizeof kExceptionRows / sizeof kExceptionRows[0];

const TrapRow kTrapRows[] = {
    {-1, 0, 70},     {-2, 0, 71},     {-3, kFpe, 72},  {-4, kFpe, 73},  {-5, kFpe, 74},
    {-6, kFpe, 65},  {-7, kFpe, 140}, {-8, 0, 141},    {-9, 0, 142},    {-10, 0, 143},
    {-11, 0, 144},   {-12, 0, 145},   {-13, 0, 146},   {-14, 0, 147},   {-15, 0, 148},
    {-16, 0, 149},   {-17, 0, 150},   {-18, 0, 154},
};
const std::size_t kTrapRowCount = sizeof kTrapRows / sizeof kTrapRows[0];

ExceptionDiagnostic classify_exception(uint32_t code, int32_t trap_code) {
  const uint16_t low = static_cast<uint16_t>(code & 0xFFFF);
  ExceptionDiagnostic d = {0, 0, EXCEPTION_REPORT, 0, {0, 0}};
  if (low == TRAP_LOW_CODE) {
    for (std::size_t i = 0; i < kTrapRowCount; ++i) {
      if (kTrapRows[i].trap_code != trap_code) continue;
      d.number = kTrapRows[i].number;
      d.signal = kTrapRows[i].signal;
      if (trap_code <= -3 && trap_code >= -6) d.action = EXCEPTION_REPORT_RETURNING;
      return d;
    }
    if (trap_code <= -19 && trap_code >= -49) {
      d.number = kIndexedTrap;
      d.argc = 1;
      d.args[0] = -static_cast<long>(trap_code) - 18;
      return d;
    }
    d.number = kUnlistedTrap;
    d.argc = 2;
    d.args[0] = d.args[1] = trap_code;
    return d;
  }
  for (std::size_t i = 0; i < kExceptionRowCount; ++i) {
    if (kExceptionRows[i].low_code != low) continue;
    d.number = kExceptionRows[i].number;
    d.signal = kExceptionRows[i].signal;
    if (kExceptionRows[i].floating) d.action = EXCEPTION_REPORT_FLOATING;
    return d;
  }
  d.number = kUnlistedException;
  d.argc = 2;
  d.args[0] = d.args[1] = low;
  return d;
}

}  // namespace riroze
