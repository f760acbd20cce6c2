// Test program: uses no unit. Says "ready" on standard output, waits in a
// plain C-library read of standard input (Wine's console takes typed
// control characters only while it is read), then sleeps: a console control
// event arrives while no unit is in use, and its handler must end the process.
#include <cstdio>

#include "driver/main_program.h"
#include "platform/threads.h"

extern "C" void main_program() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  char line[64];
  (void)std::fgets(line, sizeof line, stdin);
  for (int i = 0; i < 120; ++i) riroze::platform::threads().sleep_ms(500);
}
