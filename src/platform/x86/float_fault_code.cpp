// The exception code of a floating-point fault from the saved floating-point state.
#include "platform/x86/float_fault_code.h"

namespace riroze::platform::x86 {

namespace {

constexpr uint32_t kFloatDenormalOperand = 0xC000008Du;
constexpr uint32_t kFloatUnderflow = 0xC0000093u;
constexpr uint32_t kDenormalFlag = 1u << 1;       // in MXCSR and in the x87 status word
constexpr uint32_t kMxcsrDenormalMask = 1u << 8;  // MXCSR's DM
constexpr uint32_t kX87DenormalMask = 1u << 1;    // the x87 control word's DM

}  // namespace

uint32_t float_fault_code(uint32_t reported, uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control) {
  if (reported != kFloatUnderflow) return reported;
  const bool sse_denormal = (mxcsr & kDenormalFlag) != 0 && (mxcsr & kMxcsrDenormalMask) == 0;
  const bool x87_denormal = (x87_status & kDenormalFlag) != 0 && (x87_control & kX87DenormalMask) == 0;
  return sse_denormal || x87_denormal ? kFloatDenormalOperand : reported;
}

}  // namespace riroze::platform::x86
