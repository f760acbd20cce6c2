// Windows backend: the signal consultation with the C library's signal().
#include <csignal>

#include "platform/signals.h"

namespace riroze::platform {

namespace {
using Handler = void (*)(int);
constexpr int kSignalBreak = 21;  // SIGBREAK of the Windows C library
}  // namespace

int break_signal() { return kSignalBreak; }

bool read_signal_action(int signal_number, SignalAction* action) {
  const Handler previous = std::signal(signal_number, SIG_DFL);
  if (previous == SIG_ERR) return false;
  std::signal(signal_number, previous);
  *action = reinterpret_cast<SignalAction>(previous);
  return true;
}

void install_signal_action(int signal_number, SignalAction action) {
  std::signal(signal_number, reinterpret_cast<Handler>(action));
}

}  // namespace riroze::platform
