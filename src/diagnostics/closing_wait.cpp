// The wait for Enter before a console window of the process's own closes.
#include "diagnostics/closing_wait.h"

#include "diagnostics/control_events.h"
#include "platform/process.h"
#include "platform/streams.h"

namespace riroze {

bool waits_before_closing(bool alone_on_console, bool handles_on_console, ProcessEnding ending) {
  if (ending != ENDING_REFUSAL && ending != ENDING_SEVERE_REPORT) return false;
  return alone_on_console && handles_on_console;
}

// The handles are looked at only for a process alone on its console (never
// on Linux). Standard output is flushed first: the refusal's lines are still
// in its buffer, and the prompt must follow them.
void wait_before_closing(ProcessEnding ending) {
  if (control_event_in_progress()) ending = ENDING_CONTROL_EVENT;
  const platform::ProcessApi& process = platform::process();
  const bool alone = process.alone_on_console();
  const bool handles = alone && process.standard_handles_on_console();
  if (!waits_before_closing(alone, handles, ending)) return;
  platform::stdout_stream_flush();
  process.wait_for_enter_on_console(kCloseWindowPrompt, sizeof kCloseWindowPrompt - 1);
}

}  // namespace riroze
