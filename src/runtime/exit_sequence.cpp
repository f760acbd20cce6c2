// The registered exit sequence.
#include "runtime/exit_sequence.h"

#include <atomic>

namespace riroze {

namespace {

// Keeps the exit sequence in one atomic pointer, which registration overwrites and the run calls.
std::atomic<ExitSequence> g_exit_sequence{nullptr};

}  // namespace

void register_exit_sequence(ExitSequence sequence) { g_exit_sequence.store(sequence); }

int32_t run_exit_sequence() {
  // Loaded once, so that the null test and the call use the same pointer.
  const ExitSequence sequence = g_exit_sequence.load();
  return sequence != nullptr ? sequence() : 0;
}

}  // namespace riroze
