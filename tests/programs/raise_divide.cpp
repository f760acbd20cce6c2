// Test program: an integer division by zero on the main thread.
#include "driver/main_program.h"

// The fault is the point: the undefined-behaviour sanitizer must not stop it first.
extern "C" __attribute__((no_sanitize("undefined"))) void main_program() {
  volatile int dividend = 7;
  volatile int divisor = 0;
  volatile int quotient = dividend / divisor;
  (void)quotient;
}
