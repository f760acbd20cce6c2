// Test program: a floating division by zero with the zero-divide exception
// unmasked in MXCSR, so that the division faults on the main thread.
#include <cstdint>

#include "driver/main_program.h"

extern "C" void main_program() {
  uint32_t mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~(1u << 9);  // ZM: zero-divide mask
  mxcsr &= ~0x3Fu;      // no exception flag left over
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  volatile double dividend = 1.0;
  volatile double divisor = 0.0;
  volatile double quotient = dividend / divisor;
  (void)quotient;
}
