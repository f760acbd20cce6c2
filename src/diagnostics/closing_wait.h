// The wait before a console window of the process's own closes. Double-
// clicked, kova-check gets a window that closes the moment the process ends;
// a refusal or a severe report would flash by unread. When the process is
// alone on its console, that console has a window a person can see, and
// every standard handle is that console, such an ending first asks for
// Enter. Never after the answer OK or a control event (the user chose to
// end), never when a handle is redirected, never from a command prompt's
// window (other processes share it), never on a console without a window or
// with a hidden one (nobody could press Enter): then nothing changes.
#pragma once

namespace riroze {

enum ProcessEnding {
  ENDING_OK,
  ENDING_REFUSAL,
  ENDING_SEVERE_REPORT,
  ENDING_CONTROL_EVENT,
};

// The line written to the console before the wait (no line end: the cursor
// waits behind it).
inline constexpr char kCloseWindowPrompt[] = "Press Enter to close this window.";

// Whether an ending of this kind waits for Enter, given whether the process
// is alone on its console, whether that console's window is shown, and
// whether its standard handles are all that console.
bool waits_before_closing(bool alone_on_console, bool window_shown, bool handles_on_console,
                          ProcessEnding ending);

// Called where the process is about to end after a refusal or a severe
// report, once its text is written. Claims the process's ending (a control
// event that already ends it keeps its own: this never returns); then, when
// the ending waits, writes the prompt to the console (after the refusal's
// buffered lines) and waits for Enter. A control event during the wait only
// ends the wait. An ending during a control event counts as the control
// event's and never waits.
void wait_before_closing(ProcessEnding ending);

}  // namespace riroze
