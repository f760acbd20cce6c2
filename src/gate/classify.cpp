// Processor capability classification: turns the CPUID and XCR0 answers into
// one CapabilityLevel bit, computed once per process.
#include "gate/gate.h"
#include "platform/processor.h"

namespace riroze {

std::atomic<uint32_t> CapabilityLevel{0};

namespace {

constexpr bool bit(uint32_t word, int n) { return ((word >> n) & 1u) != 0; }

// "GenuineIntel" as CPUID leaf 0 returns it in EBX, EDX, ECX.
constexpr uint32_t kIntelEbx = 0x756e6547;
constexpr uint32_t kIntelEdx = 0x49656e69;
constexpr uint32_t kIntelEcx = 0x6c65746e;

// Leaf 1 ECX.
constexpr int kSse3 = 0, kPclmulqdq = 1, kSsse3 = 9, kFma = 12, kSse41 = 19, kSse42 = 20,
              kMovbe = 22, kPopcnt = 23, kAes = 25, kOsxsave = 27, kAvx = 28, kF16c = 29;
// Leaf 7 EBX.
constexpr int kBmi1 = 3, kHle = 4, kAvx2 = 5, kBmi2 = 8, kRtm = 11;
// Leaf 0x80000001 ECX.
constexpr int kLzcnt = 5;
// XCR0: SSE and AVX register state enabled by the operating system.
constexpr int kXcr0Sse = 1, kXcr0Avx = 2;

// The family 6 ladder: every test is made in order and the last one that
// holds decides, so MOVBE (0x4000) can be overtaken by SSE4.1 (0x2000).
uint32_t family6_ladder(uint32_t ecx) {
  uint32_t level = LEVEL_GENERIC;
  if (bit(ecx, kSse3)) level = LEVEL_SSE3;
  if (bit(ecx, kSsse3)) level = LEVEL_SSSE3;
  if (bit(ecx, kMovbe)) level = LEVEL_MOVBE;
  if (bit(ecx, kSse41)) level = LEVEL_SSE4_1;
  if (bit(ecx, kSse42) && bit(ecx, kPopcnt)) level = LEVEL_SSE4_2;
  if (bit(ecx, kAes) && bit(ecx, kPclmulqdq)) level = LEVEL_AES;
  return level;
}

}  // namespace

// Contract: returns exactly one LEVEL_* bit. Leaves 0 and 1 are read only when
// the flags-register probe finds CPUID; XGETBV only when OSXSAVE says it may be
// executed; leaves 7 and 0x80000001 only once AVX is established, and then
// without comparing against the maximum leaves.
uint32_t classify_capability(const platform::ProcessorApi& cpu) {
  platform::CpuidResult leaf0 = {0, 0, 0, 0};
  platform::CpuidResult leaf1 = {0, 0, 0, 0};
  if (cpu.cpuid_available()) {
    leaf0 = cpu.cpuid(0, 0);
    leaf1 = cpu.cpuid(1, 0);
  }

  const bool intel = leaf0.ebx == kIntelEbx && leaf0.edx == kIntelEdx && leaf0.ecx == kIntelEcx;
  if (!intel || leaf0.eax == 0) return LEVEL_GENERIC;

  // Only the base family field counts; extended family and model are ignored.
  const uint32_t family = (leaf1.eax >> 8) & 0xf;
  const uint32_t ecx = leaf1.ecx;
  if (family == 15) return bit(ecx, kSse3) ? LEVEL_SSE3 : LEVEL_GENERIC;
  if (family != 6) return LEVEL_GENERIC;

  const uint32_t ladder = family6_ladder(ecx);
  if (!bit(ecx, kOsxsave)) return ladder;
  const uint32_t xcr0 = static_cast<uint32_t>(cpu.xgetbv(0));
  if (!bit(xcr0, kXcr0Sse) || !bit(xcr0, kXcr0Avx)) return ladder;
  if (!bit(ecx, kAvx)) return ladder;

  uint32_t level = bit(ecx, kF16c) ? LEVEL_AVX_F16C : LEVEL_AVX;
  const uint32_t leaf7_ebx = cpu.cpuid(7, 0).ebx;
  const uint32_t ext1_ecx = cpu.cpuid(0x80000001u, 0).ecx;
  if (!bit(leaf7_ebx, kAvx2)) return level;
  if (bit(leaf7_ebx, kBmi1) && bit(leaf7_ebx, kBmi2) && bit(ext1_ecx, kLzcnt) && bit(ecx, kFma)) {
    level = LEVEL_AVX2;
    if (bit(leaf7_ebx, kHle) && bit(leaf7_ebx, kRtm)) level = LEVEL_AVX2_HLE_RTM;
  }
  return level;
}

void classify_processor() {
  // One store at the very end: a concurrent reader sees 0 or a whole level.
  CapabilityLevel.store(classify_capability(platform::processor()), std::memory_order_release);
}

}  // namespace riroze
