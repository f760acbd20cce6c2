// Test program: an access violation (a write through a null pointer) on the
// main thread inside the guarded region.
#include "driver/main_program.h"

// The fault is the point: the undefined-behaviour sanitizer must not stop it first.
extern "C" __attribute__((no_sanitize("undefined"))) void main_program() {
  volatile int* volatile target = nullptr;
  *target = 1;
}
