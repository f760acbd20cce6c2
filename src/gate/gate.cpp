// TEMPORARY stand-in until the processor gate is written.
#include "gate/gate.h"
namespace riroze {
void processor_start_check(uint32_t) {}
void processor_gate(uint32_t) {}
void print_support_message(uint32_t, int, ...) {}
const char* support_message_text(uint32_t, int, ...) { return ""; }
}
