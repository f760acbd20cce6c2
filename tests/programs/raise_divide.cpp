// Test program: an integer division by zero on the main thread.
#include "driver/main_program.h"

extern "C" void main_program() {
  volatile int dividend = 7;
  volatile int divisor = 0;
  volatile int quotient = dividend / divisor;
  (void)quotient;
}
