// Windows test program: a stack overflow while this thread holds the lock of
// the process heap (HeapLock), as an overflow inside HeapAlloc would. Any
// heap allocation by another thread then waits until this thread lets go,
// which it never does.
#include <windows.h>

#include "../../programs/stack_overflow_descent.h"
#include "driver/main_program.h"

extern "C" void main_program() {
  HeapLock(GetProcessHeap());
  (void)stack_overflow::descend(0);
}
