// Windows test program: unbounded recursion that allocates from the C
// library's heap at every level, so the stack runs out inside the allocator
// or between its calls, with its locks taken and let go all the time.
#include <cstdint>
#include <cstdlib>

#include "driver/main_program.h"

namespace {
volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded
void* volatile g_last = nullptr;

__attribute__((noinline)) int descend(int depth) {
  if (g_bottom_reached) return depth;
  volatile char page[512];
  const auto* probe =
      reinterpret_cast<const volatile char*>(reinterpret_cast<uintptr_t>(page) - 4096);
  void* block = std::malloc(16 + static_cast<std::size_t>(depth % 64));
  g_last = block;
  page[0] = static_cast<char>(depth + *probe);
  page[sizeof page - 1] = page[0];
  const int below = descend(depth + 1) + page[sizeof page - 1];
  std::free(block);
  return below;
}
}  // namespace

extern "C" void main_program() { (void)descend(0); }
