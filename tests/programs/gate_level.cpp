// Prints the CapabilityLevel that start-up computed, as "level 0x%08x" and a
// line feed, and ends with status 0: lets the end-to-end tests check the
// classification of real processor models.
#include <cstdio>

#include "driver/main_program.h"
#include "gate/gate.h"
#include "platform/process.h"
#include "platform/streams.h"

extern "C" void main_program() {
  char line[32];
  const int len = std::snprintf(line, sizeof line, "level 0x%08x\n",
                                static_cast<unsigned>(riroze::CapabilityLevel.load()));
  riroze::platform::stdout_stream_write(line, static_cast<std::size_t>(len));
  riroze::platform::exit_process(0);
}
