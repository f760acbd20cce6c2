// The process error mode. Linux has no error boxes to suppress, so the mode is
// only kept, for the caller that asks which mode is in force.
#include <atomic>

#include "platform/process.h"

namespace riroze::platform {

namespace {
std::atomic<uint32_t> g_error_mode{0};
}  // namespace

void set_error_mode_no_dialogs() { g_error_mode.store(0x8003, std::memory_order_relaxed); }

uint32_t current_error_mode() { return g_error_mode.load(std::memory_order_relaxed); }

}  // namespace riroze::platform
