// Ending the process with a status.
#include "diagnostics/process_exit.h"

#include "diagnostics/control_events.h"
#include "platform/process.h"
#include "runtime/exit_sequence.h"

namespace riroze {

void exit_with_status(const int32_t* status) {
  claim_process_ending();
  (void)run_exit_sequence();
  platform::exit_process(status != nullptr ? *status : 0);
}

}  // namespace riroze
