// The real processor behind the seam: CPUID, XGETBV, the flags-register ID
// bit, MXCSR, FXSAVE and the x87/SSE exception flags. GCC inline assembly in
// AT&T syntax, shared by the Linux and the mingw-w64 builds.
#include <cpuid.h>

#include <cstring>

#include "platform/processor.h"

namespace riroze::platform {

namespace {

constexpr uint64_t kFlagsId = 0x200000;  // bit 21: writable only when CPUID exists
constexpr uint32_t kExceptionFlags = 0x3f;

// Inverts the ID bit of the flags register and reads it back. The stack
// pointer is first moved past the 128-byte red zone of the System V ABI, where
// the compiler may keep locals that push would otherwise overwrite. The
// original flags are written back before leaving.
bool cpuid_available() {
  uint64_t original;
  uint64_t read_back;
  __asm__ __volatile__(
      "sub $128, %%rsp\n\t"
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor %2, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      "add $128, %%rsp"
      : "=&r"(original), "=&r"(read_back)
      : "i"(kFlagsId)
      : "cc", "memory");
  return read_back != original;
}

CpuidResult cpuid(uint32_t leaf, uint32_t subleaf) {
  CpuidResult r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

uint64_t xgetbv(uint32_t index) {
  uint32_t eax;
  uint32_t edx;
  __asm__ __volatile__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(index));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}

uint32_t read_mxcsr() {
  uint32_t value;
  __asm__ __volatile__("stmxcsr %0" : "=m"(value));
  return value;
}

void write_mxcsr(uint32_t value) { __asm__ __volatile__("ldmxcsr %0" : : "m"(value)); }

// FXSAVE into a zeroed, 16-byte aligned 512-byte area; the MXCSR mask is the
// 32-bit word at offset 28.
uint32_t fxsave_mxcsr_mask() {
  alignas(16) unsigned char area[512];
  std::memset(area, 0, sizeof area);
  __asm__ __volatile__("fxsave %0" : "+m"(area));
  uint32_t mask;
  std::memcpy(&mask, area + 28, sizeof mask);
  return mask;
}

}  // namespace

const ProcessorApi kNativeProcessor = {
#define RIROZE_PROCESSOR_CALL(type, name, parameters) name,
#include "platform/processor_api.inc"
};

const ProcessorApi& native_processor() { return kNativeProcessor; }

void clear_float_status() {
  __asm__ __volatile__("fnclex");
  write_mxcsr(read_mxcsr() & ~kExceptionFlags);
}

uint32_t float_status_flags() {
  uint16_t x87_status;
  __asm__ __volatile__("fnstsw %0" : "=m"(x87_status));
  return (x87_status | read_mxcsr()) & kExceptionFlags;
}

}  // namespace riroze::platform
