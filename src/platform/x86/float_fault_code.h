// The exception code of a floating-point fault, told from the floating-point
// state saved with it.
#pragma once

#include <cstdint>

namespace riroze::platform::x86 {

// The code for a floating-point fault that the system reported as `reported`,
// given MXCSR and the x87 status and control words at the fault. The processor
// flags an unmasked denormal operand as a fault of its own (denormal operand),
// which some systems report as a floating underflow: a floating underflow
// whose denormal flag (bit 1) is raised and unmasked, in MXCSR or in the x87
// words, is a denormal operand. Any other code is returned as reported.
uint32_t float_fault_code(uint32_t reported, uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control);

}  // namespace riroze::platform::x86
