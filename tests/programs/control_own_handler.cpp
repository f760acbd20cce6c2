// Test program: installs its own SIGINT handler, which ends the process with
// status 42, then waits like control_sleep. Control-C must reach that handler
// instead of the run-time layer's report.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "driver/main_program.h"
#include "platform/threads.h"

namespace {
void on_interrupt(int) { std::_Exit(42); }
}  // namespace

extern "C" void main_program() {
  std::signal(SIGINT, &on_interrupt);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  char line[64];
  (void)std::fgets(line, sizeof line, stdin);
  for (int i = 0; i < 120; ++i) riroze::platform::threads().sleep_ms(500);
}
