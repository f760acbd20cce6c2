// Test program: raises diagnostic 140 (severity error), whose report carries a
// traceback of the main thread and returns; the program then ends normally
// with status 0 after writing "returned" to standard output.
#include <cstdio>

#include "diagnostics/diagnostics.h"
#include "driver/main_program.h"

extern "C" void main_program() {
  riroze::issue_diagnostic(140, 0);
  std::fputs("returned\n", stdout);
  std::fflush(stdout);
}
