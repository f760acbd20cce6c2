// Windows test program: an access violation while this thread holds the lock
// of the process heap (HeapLock), as a fault inside HeapAlloc would.
#include <windows.h>

#include "driver/main_program.h"

// The fault is the point: the undefined-behaviour sanitizer must not stop it first.
extern "C" void main_program() {
  HeapLock(GetProcessHeap());
  volatile int* volatile target = nullptr;
  *target = 1;
}
