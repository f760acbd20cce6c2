// Test program: an access violation (a write through a null pointer) on the
// main thread inside the guarded region.
#include "driver/main_program.h"

extern "C" void main_program() {
  volatile int* volatile target = nullptr;
  *target = 1;
}
