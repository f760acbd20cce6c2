// The processor gate: classification into a CapabilityLevel, the gate that
// refuses below AVX, and the support-message catalogue it prints from.
#pragma once

#include <cstdint>

namespace riroze {

void processor_start_check(uint32_t flags);
void processor_gate(uint32_t flags);
// Support-message catalogue texts (also used by the traceback's status texts).
void print_support_message(uint32_t number, int count, ...);
const char* support_message_text(uint32_t number, int count, ...);

}  // namespace riroze
