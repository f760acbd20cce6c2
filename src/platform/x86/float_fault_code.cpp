// The exception code of a floating-point fault from the saved floating-point state.
#include "platform/x86/float_fault_code.h"

namespace riroze::platform::x86 {

namespace {

constexpr uint32_t kFloatDenormalOperand = 0xC000008Du;
constexpr uint32_t kFloatUnderflow = 0xC0000093u;
constexpr uint32_t kExceptionFlags = 0x3Fu;  // the low six bits of MXCSR and of the x87 words
constexpr uint32_t kDenormalFlag = 1u << 1;
constexpr int kMxcsrMaskShift = 7;  // MXCSR keeps each flag's mask seven bits above it

}  // namespace

uint32_t unmasked_float_flags(uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control) {
  const uint32_t sse = mxcsr & ~(mxcsr >> kMxcsrMaskShift) & kExceptionFlags;
  const uint32_t x87 = x87_status & ~static_cast<uint32_t>(x87_control) & kExceptionFlags;
  return sse | x87;
}

uint32_t float_fault_code(uint32_t reported, uint32_t unmasked_flags) {
  if (reported == kFloatUnderflow && (unmasked_flags & kDenormalFlag) != 0) return kFloatDenormalOperand;
  return reported;
}

uint32_t float_fault_code(uint32_t reported, uint32_t mxcsr, uint16_t x87_status, uint16_t x87_control) {
  return float_fault_code(reported, unmasked_float_flags(mxcsr, x87_status, x87_control));
}

}  // namespace riroze::platform::x86
