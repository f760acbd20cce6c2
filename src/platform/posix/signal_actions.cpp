// Linux backend: the signal consultation. Reads and restores the whole
// sigaction, flags included, so that reading an action never changes it; the
// run-time layer's own fault and control handlers read as the default action.
#include <signal.h>

#include <cstring>

#include "platform/posix/fault_codes.h"
#include "platform/signals.h"

namespace riroze::platform {

namespace {

// The last action read for each signal, kept so that reinstalling the value
// that was read puts back the very same sigaction.
struct sigaction g_read[NSIG];
SignalAction g_read_value[NSIG];
bool g_read_valid[NSIG];

SignalAction value_of(const struct sigaction& action) {
  const void* handler = (action.sa_flags & SA_SIGINFO) != 0
                            ? reinterpret_cast<const void*>(action.sa_sigaction)
                            : reinterpret_cast<const void*>(action.sa_handler);
  if (posix::is_runtime_fault_handler(handler) || posix::is_runtime_control_handler(handler)) {
    return kSignalActionDefault;
  }
  return reinterpret_cast<SignalAction>(handler);
}

}  // namespace

int break_signal() { return SIGQUIT; }

bool read_signal_action(int signal_number, SignalAction* action) {
  if (signal_number <= 0 || signal_number >= NSIG) return false;
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction previous;
  if (sigaction(signal_number, &default_action, &previous) != 0) return false;
  sigaction(signal_number, &previous, nullptr);
  *action = value_of(previous);
  g_read[signal_number] = previous;
  g_read_value[signal_number] = *action;
  g_read_valid[signal_number] = true;
  return true;
}

void install_signal_action(int signal_number, SignalAction action) {
  if (signal_number <= 0 || signal_number >= NSIG) return;
  if (g_read_valid[signal_number] && g_read_value[signal_number] == action) {
    sigaction(signal_number, &g_read[signal_number], nullptr);
    return;
  }
  struct sigaction replacement;
  std::memset(&replacement, 0, sizeof replacement);
  replacement.sa_handler = reinterpret_cast<void (*)(int)>(action);
  sigemptyset(&replacement.sa_mask);
  sigaction(signal_number, &replacement, nullptr);
}

}  // namespace riroze::platform
