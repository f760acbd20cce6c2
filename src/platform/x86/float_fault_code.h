// The exception code of a floating-point fault, told from the floating-point
// state saved with it.
#pragma once

#include <cstdint>

namespace riroze::platform::x86 {

// The exception flags (invalid 0x01, denormal 0x02, zero-divide 0x04,
// overflow 0x08, underflow 0x10, inexact 0x20) that are raised and unmasked
// in MXCSR or in the x87 status and control words.
uint32_t unmasked_float_flags(uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control);

// The code for a floating-point fault that the system reported as `reported`,
// given the flags raised and unmasked at the fault (as unmasked_float_flags
// gives them). The processor flags an unmasked denormal operand as a fault of
// its own (denormal operand), which some systems report as a floating
// underflow: a floating underflow whose denormal flag is raised and unmasked
// is a denormal operand. Any other code is returned as reported.
uint32_t float_fault_code(uint32_t reported, uint32_t unmasked_flags);

// The same, given MXCSR and the x87 status and control words at the fault.
uint32_t float_fault_code(uint32_t reported, uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control);

}  // namespace riroze::platform::x86
