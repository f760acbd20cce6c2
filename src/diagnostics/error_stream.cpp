// The one-time redirection of the standard error stream onto the file that
// FORT0 names, so that reports follow unit 0.
#include <atomic>
#include <cstdlib>

#include "diagnostics/report_internal.h"
#include "platform/process.h"
#include "runtime/environment_variables.h"
#include "runtime/global_lock.h"

namespace riroze::diag {

namespace {
LockWord g_redirect_lock{0};
std::atomic<bool> g_redirect_done{false};
}  // namespace

// Runs before every report on the error stream, under a lock word of its own;
// only the first run acts. A lock that cannot be taken within the schedule
// does not hold the report back.
void redirect_error_stream_once() {
  if (g_redirect_done.load(std::memory_order_acquire)) return;
  const bool locked = acquire_global_lock(&g_redirect_lock) == 0;
  if (!g_redirect_done.load(std::memory_order_relaxed)) {
    const char* path = env_unit_file(0);
    // After a failed reopen the stream keeps writing where it wrote before.
    if (path != nullptr) (void)platform::process().stderr_reopen_append(path);
    g_redirect_done.store(true, std::memory_order_release);
  }
  if (locked) release_global_lock(&g_redirect_lock);
}

void reset_error_stream_redirection() { g_redirect_done.store(false); }

}  // namespace riroze::diag
