// The registered exit sequence.
#include "runtime/exit_sequence.h"

#include <atomic>

namespace riroze {

namespace {

std::atomic<ExitSequence> g_exit_sequence{nullptr};

}  // namespace

// Release, paired with the acquire load below: the running thread sees what the registering thread
// wrote beforehand.
void register_exit_sequence(ExitSequence sequence) { g_exit_sequence.store(sequence, std::memory_order_release); }

int32_t run_exit_sequence() {
  // Loaded once, so the null test and the call use the same pointer.
  const ExitSequence sequence = g_exit_sequence.load(std::memory_order_acquire);
  return sequence != nullptr ? sequence() : 0;
}

}  // namespace riroze
