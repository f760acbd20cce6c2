// A fake processor for the gate's unit tests: answers CPUID and XGETBV from
// fields a test sets, keeps an MXCSR of its own, and logs every call so tests
// can check what was (and was not) asked of the processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/processor.h"

namespace gate_test {

struct FakeProcessor {
  bool id_flag_writable = true;
  riroze::platform::CpuidResult leaf0{}, leaf1{}, leaf7{}, ext1{};
  uint64_t xcr0 = 0;
  uint32_t mxcsr = 0x1f80;
  uint32_t mxcsr_mask = 0xffff;
  std::vector<std::string> calls;  // "cpuid 1", "xgetbv", "read", "write 0x9f80", "fxsave"
};

// The fake that the installed table answers from.
FakeProcessor& fake();

// Installs a fresh fake at the seam; `uninstall` puts the real processor back.
void install_fake_processor();
void uninstall_fake_processor();

// "GenuineIntel" (or another vendor) with the given maximum basic leaf.
riroze::platform::CpuidResult vendor_leaf(const char* vendor, uint32_t max_leaf);

// A word with the listed bits set.
uint32_t bits(std::initializer_list<int> list);

}  // namespace gate_test
