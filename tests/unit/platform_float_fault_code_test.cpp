// The code of a floating-point fault told from the saved MXCSR and x87 words.
#include <gtest/gtest.h>

#include "platform/x86/float_fault_code.h"

namespace {

// A reported underflow becomes a denormal operand only if one unit, SSE or x87, has the denormal
// flag both raised and unmasked; other codes pass through unchanged.
TEST(PlatformFloatFaultCode, UnderflowWithAnUnmaskedDenormalIsADenormalOperand) {
  constexpr uint32_t kUnderflow = 0xC0000093;
  constexpr uint32_t kDenormal = 0xC000008D;
  constexpr uint32_t kDivideByZero = 0xC000008E;
  constexpr uint32_t kAllMasked = 0x1F80;  // MXCSR at start-up
  constexpr uint16_t kX87AllMasked = 0x037F;
  struct Case {
    const char* name;
    uint32_t reported;
    uint32_t mxcsr;
    uint16_t x87_status;
    uint16_t x87_control;
    uint32_t code;
  };
  // A set mask bit suppresses its fault. In MXCSR the mask lies seven bits above its flag:
  // denormal is flag 0x02 and mask 0x100, underflow 0x10 and 0x800. The first row's MXCSR is
  // therefore 0x1E82, denormal raised and unmasked. The x87 control word keeps each mask at its
  // flag's own position in the status word, so clearing 0x02 there unmasks the denormal.
  const Case cases[] = {
      {"SSE denormal, unmasked", kUnderflow, (kAllMasked & ~0x100u) | 0x02, 0, kX87AllMasked, kDenormal},
      {"SSE denormal and underflow, both unmasked", kUnderflow, (kAllMasked & ~0x900u) | 0x12, 0,
       kX87AllMasked, kDenormal},
      {"SSE denormal raised but masked", kUnderflow, kAllMasked | 0x12, 0, kX87AllMasked, kUnderflow},
      {"SSE denormal unmasked but not raised", kUnderflow, (kAllMasked & ~0x900u) | 0x10, 0, kX87AllMasked,
       kUnderflow},
      {"x87 denormal, unmasked", kUnderflow, kAllMasked, 0x0002, kX87AllMasked & ~0x02, kDenormal},
      {"x87 denormal raised but masked", kUnderflow, kAllMasked, 0x0012, kX87AllMasked & ~0x10, kUnderflow},
      {"already a denormal operand", kDenormal, (kAllMasked & ~0x100u) | 0x02, 0, kX87AllMasked, kDenormal},
      {"another floating fault", kDivideByZero, (kAllMasked & ~0x300u) | 0x06, 0, kX87AllMasked,
       kDivideByZero},
      {"not a floating fault", 0xC0000005, (kAllMasked & ~0x100u) | 0x02, 0, kX87AllMasked, 0xC0000005},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(riroze::platform::x86::float_fault_code(c.reported, c.mxcsr, c.x87_status, c.x87_control),
              c.code)
        << c.name;
  }
}

}  // namespace
