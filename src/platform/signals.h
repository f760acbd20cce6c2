// The C signal facility as the console control handler and the exception
// reporter consult it: which action a signal has, and putting one back.
#pragma once

#include <cstdint>

namespace riroze::platform {

// A signal action as the C library's signal() sees it: 0 the default action,
// 1 ignore, 3 and 4 the two further special actions of the Windows library,
// anything else the address of a handler that the program installed.
using SignalAction = std::uintptr_t;

inline constexpr SignalAction kSignalActionDefault = 0;
inline constexpr SignalAction kSignalActionIgnore = 1;

// Signal numbers that the run-time layer names (the same on every platform).
inline constexpr int kSignalInterrupt = 2;      // SIGINT
inline constexpr int kSignalIllegal = 4;        // SIGILL
inline constexpr int kSignalFloating = 8;       // SIGFPE
inline constexpr int kSignalSegment = 11;       // SIGSEGV

// The signal consulted for control-BREAK: SIGBREAK (21) on Windows; SIGQUIT,
// the signal that delivers control-BREAK, elsewhere.
int break_signal();

// Reads the current action of `signal_number` by installing the default action
// and at once reinstalling the one that this returned. False when the signal
// facility reports an error. The run-time layer's own fault handlers are not
// actions of the program and read as the default action.
bool read_signal_action(int signal_number, SignalAction* action);

// Installs `action` for `signal_number` (the reinstallation after a filter).
void install_signal_action(int signal_number, SignalAction action);

}  // namespace riroze::platform
