// Linked only into kova-check-avx: before main runs, installs a processor that
// answers CPUID and XGETBV like an Intel Haswell-class part with AVX2 and the
// AVX register state enabled, so that the dialogue runs on any host. MXCSR and
// FXSAVE still go to the real processor.
#include "fake_processor_twin.h"

namespace {

using riroze::platform::CpuidResult;
using riroze::platform::ProcessorApi;

CpuidResult fake_cpuid(uint32_t leaf, uint32_t) {
  switch (leaf) {
    case 0:  // maximum basic leaf 0xd, "GenuineIntel"
      return {0x0000000d, 0x756e6547, 0x6c65746e, 0x49656e69};
    case 1:  // family 6 model 0x3c; SSE3 .. AVX, F16C, RDRAND, OSXSAVE
      return {0x000306c3, 0x00100800, 0x7ffafbbf, 0xbfebfbff};
    case 7:  // AVX2, BMI1, BMI2 (no HLE or RTM)
      return {0, 0x00000128, 0, 0};
    case 0x80000000u:
      return {0x80000008u, 0, 0, 0};
    case 0x80000001u:  // LAHF and LZCNT
      return {0, 0, 0x00000021, 0x2c100800};
    default:
      return {0, 0, 0, 0};
  }
}

constexpr ProcessorApi kFakeIntel = fake_processor_twin::with_cpuid(fake_cpuid);
fake_processor_twin::Install g_install_fake_intel(&kFakeIntel);

}  // namespace
