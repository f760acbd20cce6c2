// Threads on Windows: the thread id, Sleep, and the unnamed mutexes of the
// unit table.
#include <windows.h>

#include "platform/threads.h"

namespace riroze::platform {

namespace {

uint32_t current_thread_id() { return GetCurrentThreadId(); }

void sleep_ms(uint32_t ms) { Sleep(ms); }

void* mutex_create() { return CreateMutexA(nullptr, FALSE, nullptr); }

// A wait that ends owning the mutex: it was free or the caller's own
// (WAIT_OBJECT_0), or its owner ended holding it and it was handed over
// abandoned (WAIT_ABANDONED), which owns it just the same and is freed by one
// release.
bool owns_after(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

void mutex_wait(void* mutex) { WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE); }

void mutex_release(void* mutex) { ReleaseMutex(static_cast<HANDLE>(mutex)); }

bool mutex_try_wait(void* mutex) { return owns_after(WaitForSingleObject(static_cast<HANDLE>(mutex), 0)); }

}  // namespace

const ThreadApi kNativeThreads = {
#define RIROZE_THREAD_CALL(type, name, parameters) name,
#include "platform/thread_api.inc"
};

const ThreadApi& native_threads() { return kNativeThreads; }

}  // namespace riroze::platform
