// Ending the process with a status: the one ending is claimed, the registered
// exit sequence closes the units, and the platform ends the process.
#pragma once

#include <cstdint>

namespace riroze {

// Claims the process's ending, runs the exit sequence, then the platform's
// exit with *status (0 when null).
[[noreturn]] void exit_with_status(const int32_t* status);

}  // namespace riroze
