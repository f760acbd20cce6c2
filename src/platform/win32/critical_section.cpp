// The critical section on Windows: a CRITICAL_SECTION, made in place by the
// first thread that needs it (a static object cannot run a constructor before
// the static initialisers that may already use it). It is made without the
// system's debug record, which would be allocated from the process heap: the
// first use may be on a report path whose faulting thread holds that heap.
#include <windows.h>

#include "platform/threads.h"

namespace riroze::platform {

namespace {
static_assert(sizeof(CRITICAL_SECTION) <= 64, "the critical section's storage is too small");
}  // namespace

void CriticalSection::prepare() {
  uint32_t expected = 0;
  if (state_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    InitializeCriticalSectionEx(reinterpret_cast<CRITICAL_SECTION*>(storage_), 0,
                                CRITICAL_SECTION_NO_DEBUG_INFO);
    state_.store(2, std::memory_order_release);
    return;
  }
  while (state_.load(std::memory_order_acquire) != 2) Sleep(0);
}

void CriticalSection::enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

void CriticalSection::leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

bool CriticalSection::try_enter() {
  if (state_.load(std::memory_order_acquire) != 2) prepare();
  return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)) != FALSE;
}

}  // namespace riroze::platform
