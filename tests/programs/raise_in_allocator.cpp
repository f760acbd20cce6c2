// Test program: processor exceptions raised while the thread holds the
// allocator's lock. The environment variable ALLOCATOR_FAULT chooses:
//   access    an access violation inside the allocator, lock held  -> 157
//   overflow  recursion that allocates at every level until the stack is
//             exhausted; the guard area is always first touched inside the
//             allocator, lock held                                  -> 170
// A report that takes the allocator (or any lock the faulting thread holds)
// never ends: the test sees a hang.
//
// On Linux the program brings its own allocator (the C library lets a
// program replace malloc and its siblings), a bump allocator behind one
// non-recursive mutex. On Windows the access fault is raised while the
// thread holds the process heap's lock (HeapLock), and the recursion
// allocates from the C library's heap at every level, holding that heap's
// lock while it touches the stack below and allocates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.h"

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

constexpr std::size_t kFaultingSize = 0xFA017;  // the size that faults inside the allocator

volatile bool g_bottom_reached = false;  // never set: keeps the recursion unbounded

// Touches the stack 8 KiB below this frame, as a stack probe does, so that
// during the recursion the deepest access of every level is made here.
__attribute__((noinline)) void probe_stack_below() {
  volatile char here[64];
  here[0] = 0;
  const auto* probe = reinterpret_cast<const volatile char*>(reinterpret_cast<uintptr_t>(here) - 8192);
  here[1] = *probe;
}

#if defined(_WIN32)
void* allocate_with_heap_locked(std::size_t size) {
  HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  HeapLock(heap);
  probe_stack_below();
  void* block = std::malloc(size);
  HeapUnlock(heap);
  return block;
}
#else
// The allocator: a bump pointer in a large zero-filled area, each block
// preceded by a header that keeps its size; free gives nothing back.
constexpr std::size_t kArenaSize = std::size_t{256} << 20;
constexpr std::size_t kHeader = 16;
alignas(64) unsigned char g_arena[kArenaSize];
std::size_t g_used = 0;
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;  // not recursive
volatile bool g_probe_stack = false;

// The fault is the point: the undefined-behaviour sanitizer must not stop it first.
__attribute__((no_sanitize("undefined"))) void* allocate(std::size_t size, std::size_t alignment) {
  pthread_mutex_lock(&g_lock);
  if (size == kFaultingSize) {
    volatile int* volatile target = nullptr;
    *target = 1;
  }
  if (g_probe_stack) probe_stack_below();
  if (alignment < kHeader) alignment = kHeader;
  std::size_t start = (g_used + kHeader + alignment - 1) / alignment * alignment;
  void* block = nullptr;
  if (start + size <= kArenaSize) {
    std::memcpy(&g_arena[start - kHeader], &size, sizeof size);
    g_used = start + size;
    block = &g_arena[start];
  }
  pthread_mutex_unlock(&g_lock);
  return block;
}

std::size_t size_of(void* block) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(block) - kHeader, sizeof size);
  return size;
}
#endif

__attribute__((noinline)) int descend(int depth) {
  if (g_bottom_reached) return depth;
#if defined(_WIN32)
  volatile char* block = static_cast<volatile char*>(allocate_with_heap_locked(48));
#else
  volatile char* block = static_cast<volatile char*>(std::malloc(48));
#endif
  if (block == nullptr) return depth;
  block[0] = static_cast<char>(depth);
  return descend(depth + 1) + block[0];
}

}  // namespace

#if !defined(_WIN32)
extern "C" {
void* malloc(std::size_t size) { return allocate(size, 16); }
void* calloc(std::size_t count, std::size_t size) {
  return allocate(count * size, 16);  // the arena is zero-filled and never reused
}
void* realloc(void* old, std::size_t size) {
  void* block = allocate(size, 16);
  if (old != nullptr && block != nullptr) {
    const std::size_t kept = size_of(old);
    std::memcpy(block, old, kept < size ? kept : size);
  }
  return block;
}
void free(void* block) {
  if (block == nullptr) return;
  pthread_mutex_lock(&g_lock);
  pthread_mutex_unlock(&g_lock);
}
void* memalign(std::size_t alignment, std::size_t size) { return allocate(size, alignment); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return allocate(size, alignment); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  *out = allocate(size, alignment);
  return *out != nullptr ? 0 : 12;
}
void* valloc(std::size_t size) { return allocate(size, 4096); }
void* pvalloc(std::size_t size) { return allocate((size + 4095) & ~std::size_t{4095}, 4096); }
std::size_t malloc_usable_size(void* block) { return block != nullptr ? size_of(block) : 0; }
}
#endif

extern "C" void main_program() {
  const char* form = std::getenv("ALLOCATOR_FAULT");
  if (form == nullptr) return;
  if (std::strcmp(form, "access") == 0) {
#if defined(_WIN32)
    HeapLock(GetProcessHeap());
    volatile int* volatile target = nullptr;
    *target = 1;
#else
    void* volatile never = std::malloc(kFaultingSize);
    (void)never;
#endif
  }
  if (std::strcmp(form, "overflow") == 0) {
#if !defined(_WIN32)
    g_probe_stack = true;
#endif
    (void)descend(0);
  }
}
