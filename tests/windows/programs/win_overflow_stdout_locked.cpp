// Windows test program: a stack overflow while this thread holds the lock of
// the C library's standard output stream, as an overflow inside printf
// would. A flush of that stream by another thread then waits until this
// thread lets go, which it never does.
#include <cstdio>

#include "../../programs/stack_overflow_descent.h"
#include "driver/main_program.h"

extern "C" void main_program() {
  _lock_file(stdout);
  (void)stack_overflow::descend(0);
}
