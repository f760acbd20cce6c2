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
inline uint64_t xgetbv_avx_state_enabled(uint32_t index) { return index == 0 ? 0x7 : 0; }
inline uint32_t real_read_mxcsr() { return riroze::platform::native_processor().read_mxcsr(); }
inline void real_write_mxcsr(uint32_t value) { riroze::platform::native_processor().write_mxcsr(value); }
inline uint32_t real_fxsave_mxcsr_mask() { return riroze::platform::native_processor().fxsave_mxcsr_mask(); }

constexpr ProcessorApi with_cpuid(CpuidResult (*cpuid)(uint32_t, uint32_t)) {
  return {cpuid_available, cpuid, xgetbv_avx_state_enabled, real_read_mxcsr, real_write_mxcsr,
          real_fxsave_mxcsr_mask};
}

struct Install {
  explicit Install(const ProcessorApi* api) { riroze::platform::set_processor(api); }
};

}  // namespace fake_processor_twin
