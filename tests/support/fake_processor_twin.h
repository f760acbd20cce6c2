// What the twins of kova-check with a fake processor share: a table whose
// CPUID answers are the twin's own, whose XGETBV says the AVX register state
// is enabled, and whose MXCSR and FXSAVE still go to the real processor; and
// the object that installs it before main runs.
#pragma once

#include "platform/processor.h"

namespace fake_processor_twin {

using riroze::platform::CpuidResult;
using riroze::platform::ProcessorApi;

inline bool cpuid_available() { return true; }
// The AVX register state enabled.
inline uint64_t xgetbv(uint32_t index) { return index == 0 ? 0x7 : 0; }
// The real processor's.
inline uint32_t read_mxcsr() { return riroze::platform::native_processor().read_mxcsr(); }
inline void write_mxcsr(uint32_t value) { riroze::platform::native_processor().write_mxcsr(value); }
inline uint32_t fxsave_mxcsr_mask() { return riroze::platform::native_processor().fxsave_mxcsr_mask(); }

// The twin's table: its own CPUID, the entries above for the rest.
constexpr ProcessorApi with_cpuid(CpuidResult (*cpuid)(uint32_t, uint32_t)) {
  return {
#define RIROZE_PROCESSOR_CALL(type, name, parameters) name,
#include "platform/processor_api.inc"
  };
}

struct Install {
  explicit Install(const ProcessorApi* api) { riroze::platform::set_processor(api); }
};

}  // namespace fake_processor_twin
