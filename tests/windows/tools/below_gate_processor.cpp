// Linked only into kova-check-below: before main runs, installs a processor
// that answers CPUID and XGETBV like an AMD part with AVX2 and the AVX
// register state enabled, which the gate refuses (not "GenuineIntel"). The
// refusal can then be run on any host, an Intel one included.
#include "../../support/fake_processor_twin.h"

namespace {

using riroze::platform::CpuidResult;
using riroze::platform::ProcessorApi;

CpuidResult fake_cpuid(uint32_t leaf, uint32_t) {
  switch (leaf) {
    case 0:  // maximum basic leaf 0xd, "AuthenticAMD"
      return {0x0000000d, 0x68747541, 0x444d4163, 0x69746e65};
    case 1:  // family 0x17; SSE3 .. AVX, F16C, OSXSAVE
      return {0x00800f12, 0x00100800, 0x7ed8320b, 0x178bfbff};
    case 7:  // AVX2, BMI1, BMI2
      return {0, 0x00000128, 0, 0};
    default:
      return {0, 0, 0, 0};
  }
}

constexpr ProcessorApi kFakeAmd = fake_processor_twin::with_cpuid(fake_cpuid);
fake_processor_twin::Install g_install_fake_amd(&kFakeAmd);

}  // namespace
