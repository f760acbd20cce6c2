// Windows backend: the stack guarantee of the guarded thread.
#include "platform/win32/stack_guarantee.h"

#include <windows.h>

#include <cstdint>

namespace riroze::platform::win32 {

namespace {

// The highest page of the guaranteed space, which starts one page above the
// stack's lowest address (that page is never usable): a guard there raises
// the overflow with `guarantee` bytes left below it.
uintptr_t guaranteed_space_top_page(uintptr_t stack_bottom, uintptr_t page_size, uintptr_t guarantee) {
  const uintptr_t rounded = (guarantee + page_size - 1) / page_size * page_size;
  return stack_bottom + rounded;
}

}  // namespace

void keep_stack_guarantee(unsigned long guarantee) {
  ULONG size = guarantee;
  SetThreadStackGuarantee(&size);

  volatile char here = 0;
  MEMORY_BASIC_INFORMATION stack = {};
  if (VirtualQuery(const_cast<char*>(&here), &stack, sizeof stack) == 0) return;
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  const uintptr_t page = guaranteed_space_top_page(reinterpret_cast<uintptr_t>(stack.AllocationBase),
                                                    system.dwPageSize, guarantee);
  if (page + system.dwPageSize > reinterpret_cast<uintptr_t>(&here)) return;

  // A page committed there means the stack does not grow behind a guard page.
  MEMORY_BASIC_INFORMATION at = {};
  if (VirtualQuery(reinterpret_cast<void*>(page), &at, sizeof at) == 0) return;
  if (at.State != MEM_COMMIT || (at.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return;
  DWORD previous = 0;
  (void)VirtualProtect(reinterpret_cast<void*>(page), system.dwPageSize, at.Protect | PAGE_GUARD, &previous);
}

}  // namespace riroze::platform::win32
