// Windows test program: unbounded recursion of small frames that touch no
// stack below their own, so the stack runs out with the stack pointer right
// above the guard area. Only the room kept for the dispatch of a stack
// overflow lets the exception reach its report.
#include "driver/main_program.h"

namespace {
volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded

__attribute__((noinline)) int descend(int depth) {
  if (g_bottom_reached) return depth;
  volatile int here = depth;
  return descend(depth + 1) + here;
}
}  // namespace

extern "C" void main_program() { (void)descend(0); }
