// The 16384-byte report buffer: taken from the heap for an ordinary report,
// and from a buffer reserved in static storage for the report of a processor
// exception. A processor exception may strike while its thread holds the
// heap's lock (or any other lock), so that report must not ask the heap for
// anything: it uses the reserved buffer, and the rest of its path (the
// traceback, the image look-ups, the writes) works from the stack, static
// storage and plain system calls.
#include <atomic>
#include <cstdlib>

#include "diagnostics/report_internal.h"
#include "diagnostics/report_io.h"
#include "platform/threads.h"

namespace riroze::diag {

namespace {

alignas(64) char g_reserved[kReportBufferSize];
std::atomic<bool> g_reserved_taken{false};
// The thread that is reporting a processor exception; 0 while none is.
std::atomic<uint32_t> g_fault_report_thread{0};

bool fault_report_on_this_thread() {
  const uint32_t reporter = g_fault_report_thread.load(std::memory_order_acquire);
  return reporter != 0 && reporter == platform::threads().current_thread_id();
}

}  // namespace

void begin_fault_report() {
  g_fault_report_thread.store(platform::threads().current_thread_id(), std::memory_order_release);
}

void end_fault_report() { g_fault_report_thread.store(0, std::memory_order_release); }

char* take_report_buffer() {
  // One fault report at a time uses the reserved buffer; a report raised
  // while it is in use (none is expected) falls back to the heap.
  if (fault_report_on_this_thread() && !g_reserved_taken.exchange(true, std::memory_order_acquire)) {
    return g_reserved;
  }
  return static_cast<char*>(report_io().allocate(kReportBufferSize));
}

void release_report_buffer(char* buffer) {
  if (buffer == g_reserved) {
    g_reserved_taken.store(false, std::memory_order_release);
    return;
  }
  std::free(buffer);
}

}  // namespace riroze::diag
