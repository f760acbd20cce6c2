// Program stop: the end of the main program.
#pragma once

#include <cstdint>

namespace riroze {

// Ends the process (status: code when code_present, else 0) after writing the
// optional stop message and running exit_handler. Returns a diagnostic number
// only to a caller that handles errors itself (FLAG_ERROR_HANDLER).
int32_t program_stop(const char* message, int32_t length, uint64_t flags, int32_t code,
                     int32_t code_present);

}  // namespace riroze
