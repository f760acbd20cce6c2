// The processor: CPUID, XCR0, the flags-register ID bit, MXCSR and FXSAVE.
// Every call goes through the table `processor()`, the real instructions
// unless a test (or a test build of a program) has installed a fake.
#pragma once

#include <cstdint>

namespace riroze::platform {

struct CpuidResult {
  uint32_t eax, ebx, ecx, edx;
};

struct ProcessorApi {
  // True when bit 21 (ID) of the flags register can be changed.
  bool (*cpuid_available)();
  CpuidResult (*cpuid)(uint32_t leaf, uint32_t subleaf);
  // XGETBV with ECX = index (low 32 bits of the result are what callers use).
  uint64_t (*xgetbv)(uint32_t index);
  uint32_t (*read_mxcsr)();
  void (*write_mxcsr)(uint32_t value);
  // FXSAVE into a zeroed 512-byte area; the 32-bit MXCSR mask at offset 28.
  uint32_t (*fxsave_mxcsr_mask)();
};

const ProcessorApi& processor();
void set_processor(const ProcessorApi* api);  // nullptr restores the real one
const ProcessorApi& native_processor();

// Floating-point status: clears the x87 and SSE exception flags.
void clear_float_status();
// The raised exception flags: x87 status word OR MXCSR, low 6 bits
// (invalid 0x01, denormal 0x02, zero-divide 0x04, overflow 0x08, underflow 0x10, inexact 0x20).
uint32_t float_status_flags();

}  // namespace riroze::platform
