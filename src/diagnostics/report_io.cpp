// The report's own needs as the platform and the traceback provide them, and
// the switch that lets a test put a fake in its place.
#include "diagnostics/report_io.h"

#include <atomic>
#include <cstdlib>

#include "diagnostics/diagnostics.h"
#include "platform/streams.h"

namespace riroze::diag {

namespace {

std::atomic<const ReportIo*> g_installed{nullptr};

void* allocate(std::size_t size) { return std::malloc(size); }

const ReportIo kNative = {
    &platform::append_file_text,
    &platform::append_file_raw,
    &allocate,
    &riroze::append_traceback,
};

}  // namespace

const ReportIo& report_io() {
  const ReportIo* io = g_installed.load(std::memory_order_acquire);
  return io != nullptr ? *io : kNative;
}

void set_report_io(const ReportIo* io) { g_installed.store(io, std::memory_order_release); }

const ReportIo& native_report_io() { return kNative; }

}  // namespace riroze::diag
