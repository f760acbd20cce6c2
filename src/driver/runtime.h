// The run-time layer's start-up and finish: runtime_init, the reentrancy mode,
// runtime_finish and the exit handler that the process's ending runs.
#pragma once

#include <cstdint>

#include "runtime/runtime_state.h"

namespace riroze {

void runtime_init(int* argc, char*** argv);
int32_t set_reentrancy_mode(const int32_t* mode);
int32_t runtime_finish();

// Closes every unit and returns exit_status (exit_handler.cpp). runtime_init
// registers it as the process's exit sequence.
int32_t exit_handler();

}  // namespace riroze
