// The console window that the process may own alone. Started by a
// double-click, a console program gets a window of its own, which closes the
// moment the program ends; started from a command prompt, it shares the
// prompt's window, which stays. These four functions let the run-time layer
// tell the two apart and keep its own window open until the user has read
// what it says last, and only where a person can see it. They are also
// members of the process table (process.h), so that tests can script them.
#pragma once

#include <cstddef>

namespace riroze::platform {

// True when the process is the only one attached to its console
// (GetConsoleProcessList counts 1: the window was made for this process and
// closes with it). On Linux always false: a terminal belongs to the shell or
// to the program that opened it, and a program cannot learn from it whether
// the window closes when the program ends.
bool alone_on_console();

// True when the console has a window that was not made hidden: false when
// GetConsoleWindow gives none (started with CREATE_NO_WINDOW: a scheduled
// task, a launcher of a graphical program) or when the process was started
// with its window hidden (STARTF_USESHOWWINDOW with SW_HIDE, as a hidden
// Start-Process). Nobody can press Enter on such a console. On Linux: the
// process has a controlling terminal (a service or a cron job has none).
bool console_window_shown();

// True when standard input, output and error are all the process's console
// itself (character devices that are the console, not files, pipes or the
// NUL device). On Linux: all three descriptors are terminals.
bool standard_handles_on_console();

// Writes `prompt` to the console and reads the console until a typed line
// ends; the end of the input, a failed read or a control event ends the wait
// too (on Windows the backend's control handler ends it, where the console
// does not cut the read short itself). Writes nothing and does not wait when
// standard output is not the console.
void wait_for_enter_on_console(const char* prompt, std::size_t len);

}  // namespace riroze::platform
