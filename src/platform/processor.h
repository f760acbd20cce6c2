// The processor: CPUID, XCR0, the flags-register ID bit, MXCSR and FXSAVE.
// Every call goes through the table `processor()`, the real instructions
// unless a test (or a test build of a program) has installed a fake.
#pragma once

#include <cstdint>

namespace riroze::platform {

struct CpuidResult {
  uint32_t eax, ebx, ecx, edx;
};

// The processor API, one member per row of processor_api.inc, where each is
// described.
struct ProcessorApi {
#define RIROZE_PROCESSOR_CALL(type, name, parameters) type(*name) parameters;
#include "platform/processor_api.inc"
};

// The table in force: the real processor by default.
const ProcessorApi& processor();
// Installs a replacement table (tests); nullptr restores the real one.
void set_processor(const ProcessorApi* api);
// The real processor's table.
extern const ProcessorApi kNativeProcessor;
const ProcessorApi& native_processor();

// Floating-point status: clears the x87 and SSE exception flags.
void clear_float_status();
// The raised exception flags: x87 status word OR MXCSR, low 6 bits
// (invalid 0x01, denormal 0x02, zero-divide 0x04, overflow 0x08, underflow 0x10, inexact 0x20).
uint32_t float_status_flags();

}  // namespace riroze::platform
