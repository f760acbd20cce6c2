// append_traceback: the stack traceback behind a report of severity error or
// severe, in the rest of the 16384-byte report buffer. One traceback at a time
// per process: a request made while one runs (on this thread, from a fault
// raised while tracing, or on another thread) adds nothing.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "diagnostics/trace_lines.h"
#include "diagnostics/traceback_format.h"
#include "diagnostics/support_messages.h"
#include "platform/exceptions.h"
#include "platform/stack.h"
#include "platform/threads.h"
#include "runtime/environment_variables.h"

namespace riroze {

namespace {

std::atomic<bool> g_busy{false};
platform::CriticalSection g_walk_section;

// The walk's status in words, from the support-message catalogue. Kept for a
// debugger's eyes; nothing prints it.
char g_walk_status_text[256];

void note_walk_status(int status) {
  uint32_t entry = 40;  // "No error"
  switch (status) {
    case platform::WALK_NO_SYMBOL_HANDLER: entry = 27; break;
    case platform::WALK_NO_CAPTURE_MODULE: entry = 28; break;
    case platform::WALK_NO_CAPTURE_FUNCTION: entry = 29; break;
    case platform::WALK_WALKER_FAILED: entry = 31; break;
    case platform::WALK_EXCEPTION: entry = 32; break;
    default: break;
  }
  // A catalogue text may come from a localized module: it is copied, never
  // used as a format.
  std::snprintf(g_walk_status_text, sizeof g_walk_status_text, "%s",
                support_message_text(entry, 0));
  if (status == platform::WALK_NO_CAPTURE_FUNCTION) {
    const std::size_t used = std::strlen(g_walk_status_text);
    std::snprintf(g_walk_status_text + used, sizeof g_walk_status_text - used, "%s",
                  support_message_text(30, 0));
  }
}

// Describes one frame: its image, its correlation record, its text.
int visit_frame(const platform::StackFrame& frame, void* arg) {
  auto* state = static_cast<TraceState*>(arg);
  char image[kTraceNameSize] = "";
  FrameSource source;
  set_unknown_source(&source);
  const uint64_t pc = frame.pc.offset;
  if (pc != 0) {
    platform::image_name_of(pc, image, sizeof image);
    platform::TraceSection section;
    if (platform::trace_section_of(pc, &section)) {
      correlate_trace_section(section.bytes, section.size, pc - section.address_bias, &source);
    }
  }
  return describe_frame(state, frame, image, source);
}

}  // namespace

void append_traceback(ExceptionInfo* info, char* report_buffer) {
  if (report_buffer == nullptr) return;
  // A try-lock around the walk: acquire to take it, release to give it back.
  if (g_busy.exchange(true, std::memory_order_acquire)) return;
  const bool verbose = env_on(EnvFlag::TBK_ENABLE_VERBOSE_STACK_TRACE) ||
                       env_on(EnvFlag::FOR_ENABLE_VERBOSE_STACK_TRACE);

  if (std::memchr(report_buffer, 0, kReportBufferSize) == nullptr) {  // no room at all
    g_busy.store(false, std::memory_order_release);
    return;
  }
  if (verbose && info != nullptr && info->record != nullptr && info->record->code != 0 &&
      info->context != nullptr) {
    append_register_dump(report_buffer, kReportBufferSize, *info->context);
  }

  g_walk_section.enter();
  const std::size_t length = std::strlen(report_buffer);
  TraceState state;
  begin_trace(&state, report_buffer + length, kReportBufferSize - length, verbose);
  note_walk_status(platform::WALK_COMPLETE);
  const void* start = info != nullptr && info->context != nullptr ? info->context->native : nullptr;
  const int status = platform::walk_stack(start, &visit_frame, &state);
  if (status != platform::WALK_COMPLETE) note_walk_status(status);
  end_trace(&state, status);
  g_walk_section.leave();
  g_busy.store(false, std::memory_order_release);
}

}  // namespace riroze
