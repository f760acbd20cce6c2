// Test program: an addition with a denormal operand, with the
// denormal-operand exception unmasked in MXCSR, so that the addition faults
// on the main thread before it computes anything.
#include <cstdint>

#include "driver/main_program.h"

extern "C" void main_program() {
  uint32_t mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~(1u << 8);  // DM: denormal-operand mask
  mxcsr &= ~0x3Fu;      // no exception flag left over
  mxcsr &= ~(1u << 6);  // DAZ off: the operand must stay denormal
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  volatile double denormal = 4.9406564584124654e-324;
  volatile double one = 1.0;
  volatile double sum = denormal + one;
  (void)sum;
}
