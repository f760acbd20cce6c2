// The unbounded recursion of the stack-overflow test programs.
#pragma once

#include <cstdint>

namespace stack_overflow {

inline volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded

// Each level keeps 1 KiB alive (under a page, so the toolchain's stack probe
// helper, which carries no unwind data, never runs), and first touches the
// stack 8 KiB below its frame, as a stack probe does: the guard area is hit
// while the faulting frame still has room below it for the platform's
// exception dispatch.
__attribute__((noinline)) inline int descend(int depth) {
  if (g_bottom_reached) return depth;
  volatile char page[1024];
  const auto* probe =
      reinterpret_cast<const volatile char*>(reinterpret_cast<uintptr_t>(page) - 8192);
  page[0] = static_cast<char>(depth + *probe);
  page[sizeof page - 1] = page[0];
  return descend(depth + 1) + page[sizeof page - 1];
}

}  // namespace stack_overflow
