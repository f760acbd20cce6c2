// Windows test program: a stack overflow while this thread holds the lock of
// the C library's standard output stream, as an overflow inside printf
// would. A flush of that stream by another thread then waits until this
// thread lets go, which it never does.
#include <cstdint>
#include <cstdio>

#include "driver/main_program.h"

namespace {
volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded

// As raise_stack_overflow: 1 KiB per level, the stack first touched 8 KiB
// below the frame, so that the guard area is hit with room left for dispatch.
__attribute__((noinline)) int descend(int depth) {
  if (g_bottom_reached) return depth;
  volatile char page[1024];
  const auto* probe =
      reinterpret_cast<const volatile char*>(reinterpret_cast<uintptr_t>(page) - 8192);
  page[0] = static_cast<char>(depth + *probe);
  page[sizeof page - 1] = page[0];
  return descend(depth + 1) + page[sizeof page - 1];
}
}  // namespace

extern "C" void main_program() {
  _lock_file(stdout);
  (void)descend(0);
}
