// The hook through which the process's ending runs the run-time layer's exit
// sequence (close every unit, reset the unit locks). The driver registers the
// sequence at start-up; the layers below it end the process through the hook
// without depending on the driver.
#pragma once

#include <cstdint>

namespace riroze {

// Closes every unit and returns the exit status.
using ExitSequence = int32_t (*)();

// Registers the sequence (the last registration holds).
void register_exit_sequence(ExitSequence sequence);
// Runs the registered sequence and returns its status; 0 when none is
// registered yet.
int32_t run_exit_sequence();

}  // namespace riroze
