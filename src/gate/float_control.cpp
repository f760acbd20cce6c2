// The floating-point control bits that the gate may switch on in MXCSR:
// flush-to-zero, denormals-are-zero and bit 17.
#include "gate/gate.h"
#include "platform/processor.h"

namespace riroze {

namespace {

constexpr uint32_t kWantFlushToZero = 0x1;
constexpr uint32_t kWantDenormalsAreZero = 0x2;
constexpr uint32_t kWantBit17 = 0x4;

constexpr uint32_t kMxcsrDenormalsAreZero = 0x40;
constexpr uint32_t kMxcsrFlushToZero = 0x8000;
constexpr uint32_t kMxcsrBit17 = 0x20000;

void mxcsr_or(const platform::ProcessorApi& cpu, uint32_t bits) {
  cpu.write_mxcsr(cpu.read_mxcsr() | bits);
}

}  // namespace

// Contract: only sets bits, never clears one. A request that `known` does not
// vouch for makes the processor state be saved once (FXSAVE) so that its MXCSR
// mask decides; the mask then rules both requests. Each bit that stands is its
// own read, OR and write, in the order flush-to-zero, denormals-are-zero, bit
// 17. With flags 0 the register is neither read nor written.
void set_float_control(uint32_t known, uint32_t flags) {
  const platform::ProcessorApi& cpu = platform::processor();
  bool denormals_are_zero = (flags & kWantDenormalsAreZero) != 0;
  bool bit17 = (flags & kWantBit17) != 0;

  const bool unvouched = (denormals_are_zero && (known & kWantDenormalsAreZero) == 0) ||
                         (bit17 && (known & kWantBit17) == 0);
  if (unvouched) {
    const uint32_t mask = cpu.fxsave_mxcsr_mask();
    if ((mask & kMxcsrDenormalsAreZero) == 0) denormals_are_zero = false;
    if ((mask & kMxcsrBit17) == 0) bit17 = false;
  }

  if ((flags & kWantFlushToZero) != 0) mxcsr_or(cpu, kMxcsrFlushToZero);
  if (denormals_are_zero) mxcsr_or(cpu, kMxcsrDenormalsAreZero);
  if (bit17) mxcsr_or(cpu, kMxcsrBit17);
}

}  // namespace riroze
