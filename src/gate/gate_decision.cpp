// The two entries of the processor gate: the start-up check, which only makes
// sure the level is known, and the gate of the main program, which refuses
// every processor below LEVEL_AVX.
#include "diagnostics/closing_wait.h"
#include "diagnostics/support_messages.h"
#include "gate/gate.h"
#include "platform/process.h"
#include "platform/streams.h"

namespace riroze {

namespace {

// The float-control bits each entry vouches for without a probe.
constexpr uint32_t kGateKnown = 6;
constexpr uint32_t kStartCheckKnown = 0;

uint32_t current_level() { return CapabilityLevel.load(std::memory_order_acquire); }

}  // namespace

// Contract: never refuses. Classifies when the level is still unknown; passes
// the flags on to set_float_control for any level above LEVEL_GENERIC.
void processor_start_check(uint32_t flags) {
  for (;;) {
    const uint32_t level = current_level();
    if ((level & kStartCheckLevelMask) != 0) {
      set_float_control(kStartCheckKnown, flags);
      return;
    }
    if (level != 0) return;
    classify_processor();
  }
}

// Contract: returns at LEVEL_AVX or above, after passing the flags on to
// set_float_control; below it prints the refusal and ends the process.
void processor_gate(uint32_t flags) {
  for (;;) {
    const uint32_t level = current_level();
    if ((level & kGateLevelMask) != 0) {
      set_float_control(kGateKnown, flags);
      return;
    }
    if (level != 0) refuse_processor(kSupportRequiresAvx);
    classify_processor();
  }
}

// Contract: writes an empty line, entry 49, the requirement entry and another
// empty line to standard output, then ends through the normal exit with status
// 1. This is an orderly stop: nothing goes to standard error and the run-time
// finish (which closes units) is not run, since no unit has been used yet.
// In a console window of its own (a double-click) it first waits for Enter.
void refuse_processor(uint32_t requirement) {
  print_support_message(kSupportLineFeed, 0);
  print_support_message(kSupportNotBuiltForSystem, 0);
  print_support_message(requirement, 0);
  print_support_message(kSupportLineFeed, 0);
  wait_before_closing(ENDING_REFUSAL);
  platform::exit_process(1);
}

}  // namespace riroze
