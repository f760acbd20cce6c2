// The diagnostics layer's outside world as the platform provides it, and the
// switch that lets a test put a fake in its place.
#include "diagnostics/report_io.h"

#include <atomic>
#include <cstdlib>

#include "diagnostics/diagnostics.h"
#include "platform/process.h"
#include "platform/streams.h"

namespace riroze::diag {

namespace {

std::atomic<const ReportIo*> g_installed{nullptr};

void* allocate(std::size_t size) { return std::malloc(size); }

const ReportIo kNative = {
    &platform::stderr_stream_write,
    &platform::stderr_stream_reopen_append,
    &platform::append_file_text,
    &platform::append_file_raw,
    &platform::stderr_handle_write_raw,
    &platform::system_error_text,
    &platform::debugger_present,
    &platform::breakpoint_trap,
    &allocate,
    &riroze::append_traceback,
    &platform::thread_locale,
    &platform::load_message_module,
    &platform::module_message,
    &platform::free_message_module,
};

}  // namespace

const ReportIo& report_io() {
  const ReportIo* io = g_installed.load(std::memory_order_acquire);
  return io != nullptr ? *io : kNative;
}

void set_report_io(const ReportIo* io) { g_installed.store(io, std::memory_order_release); }

const ReportIo& native_report_io() { return kNative; }

}  // namespace riroze::diag
