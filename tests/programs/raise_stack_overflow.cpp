// Test program: unbounded recursion until the stack is exhausted.
#include "driver/main_program.h"

namespace {
volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded

// Each level keeps a page of its own alive so that the recursion cannot be
// turned into a loop.
__attribute__((noinline)) int descend(int depth) {
  if (g_bottom_reached) return depth;
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  page[sizeof page - 1] = page[0];
  return descend(depth + 1) + page[sizeof page - 1];
}
}  // namespace

extern "C" void main_program() { (void)descend(0); }
