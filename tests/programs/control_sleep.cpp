// Test program: uses no unit; says "ready" on standard output and sleeps, so
// that a console control event arrives before the first record statement.
#include <cstdio>

#include "driver/main_program.h"
#include "platform/threads.h"

extern "C" void main_program() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (int i = 0; i < 120; ++i) riroze::platform::threads().sleep_ms(500);
}
