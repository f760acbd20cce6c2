// TEMPORARY stand-in until the processor backend is written.
#include "platform/processor.h"
namespace riroze::platform {
namespace {
// Answers with fixed values without touching the processor: CPUID is reported present but its
// leaves read as zero, and MXCSR writes are dropped.
bool avail() { return true; }
CpuidResult cpuid(uint32_t, uint32_t) { return {0, 0, 0, 0}; }
uint64_t xgetbv(uint32_t) { return 0; }
uint32_t rd() { return 0x1f80; }
void wr(uint32_t) {}
uint32_t mask() { return 0xffff; }
const ProcessorApi kApi = {avail, cpuid, xgetbv, rd, wr, mask};
}
const ProcessorApi& native_processor() { return kApi; }
void clear_float_status() {}
uint32_t float_status_flags() { return 0; }
}
