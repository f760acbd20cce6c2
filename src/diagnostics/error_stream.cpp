// The one-time redirection of the standard error stream onto the file that
// FORT0 names, so that reports follow unit 0.
#include <atomic>

#include "diagnostics/report_internal.h"
#include "platform/process.h"
#include "runtime/environment_variables.h"
#include "runtime/global_lock.h"
#include "runtime/name_blanks.h"

namespace riroze::diag {

namespace {
LockWord g_redirect_lock{0};
std::atomic<bool> g_redirect_done{false};

// The stream is reopened onto FORT0's name without the blanks around it, as
// unit 0 itself is connected (a name of blanks only reads as unset). The name
// is read onto the stack, not the heap: a processor exception's report may be
// the first. A value too long to be read is not opened.
void reopen_onto_unit_zero_file() {
  EnvName value;
  if (env_unit_file(0, &value) == nullptr || value.too_long) return;
  const TrimmedName name = trim_name_blanks(value.text);
  char* path = value.text + (name.start - value.text);
  path[name.length] = '\0';
  // After a failed reopen the stream keeps writing where it wrote before.
  (void)platform::process().stderr_stream_reopen_append(path);
}

}  // namespace

// Runs before every report on the error stream, under a lock word of its own;
// only the first run acts. A lock that cannot be taken within the schedule
// does not hold the report back.
void redirect_error_stream_once() {
  if (g_redirect_done.load(std::memory_order_acquire)) return;
  const bool locked = acquire_global_lock(&g_redirect_lock) == 0;
  if (!g_redirect_done.load(std::memory_order_relaxed)) {
    reopen_onto_unit_zero_file();
    g_redirect_done.store(true, std::memory_order_release);
  }
  if (locked) release_global_lock(&g_redirect_lock);
}

void reset_error_stream_redirection() { g_redirect_done.store(false, std::memory_order_relaxed); }

}  // namespace riroze::diag
