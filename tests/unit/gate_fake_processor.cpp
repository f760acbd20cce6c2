// The fake processor of the gate's unit tests (see gate_fake_processor.h).
#include "gate_fake_processor.h"

#include <cstdio>
#include <cstring>

namespace gate_test {

namespace {

// Answers the processor calls of the code under test from one shared object, which tests fill and
// inspect through fake(). Each call adds a line to its log before answering, so tests can compare
// both which calls were made and their order. Installing resets that object, so a test must set
// its fields afterwards.
FakeProcessor g_fake;

bool cpuid_available() {
  g_fake.calls.push_back("id flag");
  return g_fake.id_flag_writable;
}

riroze::platform::CpuidResult cpuid(uint32_t leaf, uint32_t subleaf) {
  char call[40];
  std::snprintf(call, sizeof call, "cpuid 0x%x.%u", leaf, subleaf);
  g_fake.calls.push_back(call);
  switch (leaf) {
    case 0: return g_fake.leaf0;
    case 1: return g_fake.leaf1;
    case 7: return g_fake.leaf7;
    case 0x80000001u: return g_fake.ext1;
    // Other leaves read as all zeros, and the subleaf is logged but does not affect the answer.
    default: return {0, 0, 0, 0};
  }
}

uint64_t xgetbv(uint32_t index) {
  g_fake.calls.push_back("xgetbv " + std::to_string(index));
  return index == 0 ? g_fake.xcr0 : 0;
}

uint32_t read_mxcsr() {
  g_fake.calls.push_back("read");
  return g_fake.mxcsr;
}

void write_mxcsr(uint32_t value) {
  char call[24];
  std::snprintf(call, sizeof call, "write 0x%x", value);
  g_fake.calls.push_back(call);
  // Kept so that a later read returns what was written.
  g_fake.mxcsr = value;
}

uint32_t fxsave_mxcsr_mask() {
  g_fake.calls.push_back("fxsave");
  return g_fake.mxcsr_mask;
}

const riroze::platform::ProcessorApi kFakeApi = {
#define RIROZE_PROCESSOR_CALL(type, name, parameters) name,
#include "platform/processor_api.inc"
};

}  // namespace

FakeProcessor& fake() { return g_fake; }

void install_fake_processor() {
  g_fake = FakeProcessor{};
  riroze::platform::set_processor(&kFakeApi);
}

void uninstall_fake_processor() { riroze::platform::set_processor(nullptr); }

riroze::platform::CpuidResult vendor_leaf(const char* vendor, uint32_t max_leaf) {
  riroze::platform::CpuidResult r{max_leaf, 0, 0, 0};
  // CPUID spreads the vendor text over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel". The
  // string must hold at least 12 characters.
  std::memcpy(&r.ebx, vendor, 4);
  std::memcpy(&r.edx, vendor + 4, 4);
  std::memcpy(&r.ecx, vendor + 8, 4);
  return r;
}

uint32_t bits(std::initializer_list<int> list) {
  uint32_t word = 0;
  // Bit numbers must be 0 to 31; {0, 1, 25} gives 0x2000003.
  for (int b : list) word |= 1u << b;
  return word;
}

}  // namespace gate_test
