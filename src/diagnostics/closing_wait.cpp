// The wait for Enter before a console window of the process's own closes.
#include "diagnostics/closing_wait.h"

#include "diagnostics/control_events.h"
#include "platform/process.h"
#include "platform/streams.h"

namespace riroze {

bool waits_before_closing(bool alone_on_console, bool window_shown, bool handles_on_console,
                          ProcessEnding ending) {
  if (ending != ENDING_REFUSAL && ending != ENDING_SEVERE_REPORT) return false;
  return alone_on_console && window_shown && handles_on_console;
}

// The ending is claimed first, so that a control event from here on finds
// the process ending already: its handler then only ends the wait (the
// console cuts the read short, or the backend ends it), and the status stays
// this ending's. An event that came before keeps its own ending. Each fact is
// asked for only while the earlier ones hold (never beyond the first on
// Linux). Standard output is flushed for the refusal alone: its lines are
// still in the stream's buffer, and the prompt must follow them. A severe
// report went out unbuffered, and it may come from the stack-overflow
// reporter, whose path uses no C library stream.
void wait_before_closing(ProcessEnding ending) {
  if (ending != ENDING_REFUSAL && ending != ENDING_SEVERE_REPORT) return;
  claim_process_ending();
  if (control_event_in_progress()) ending = ENDING_CONTROL_EVENT;
  const platform::ProcessApi& process = platform::process();
  const bool alone = process.alone_on_console();
  const bool shown = alone && process.console_window_shown();
  const bool handles = shown && process.standard_handles_on_console();
  if (!waits_before_closing(alone, shown, handles, ending)) return;
  if (ending == ENDING_REFUSAL) platform::stdout_stream_flush();
  process.wait_for_enter_on_console(kCloseWindowPrompt, sizeof kCloseWindowPrompt - 1);
}

}  // namespace riroze
