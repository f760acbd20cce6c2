// Test program: unbounded recursion until the stack is exhausted.
#include "driver/main_program.h"
#include "stack_overflow_descent.h"

extern "C" void main_program() { (void)stack_overflow::descend(0); }
