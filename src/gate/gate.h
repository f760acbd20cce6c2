// The processor gate: classification into a CapabilityLevel, the gate that
// refuses below AVX. Its texts come from the support-message catalogue
// (diagnostics/support_messages.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace riroze {

namespace platform {
struct ProcessorApi;
}

void processor_start_check(uint32_t flags);
void processor_gate(uint32_t flags);

// Capability levels: one bit each, ordered by bit position, so that "at least
// level L" is one AND with the mask of all bits from L upward.
inline constexpr uint32_t LEVEL_GENERIC = 0x00000001;
inline constexpr uint32_t LEVEL_SSE3 = 0x00000800;
inline constexpr uint32_t LEVEL_SSSE3 = 0x00001000;
inline constexpr uint32_t LEVEL_SSE4_1 = 0x00002000;
inline constexpr uint32_t LEVEL_MOVBE = 0x00004000;
inline constexpr uint32_t LEVEL_SSE4_2 = 0x00008000;
inline constexpr uint32_t LEVEL_AES = 0x00010000;
inline constexpr uint32_t LEVEL_AVX = 0x00020000;
inline constexpr uint32_t LEVEL_AVX_F16C = 0x00040000;
inline constexpr uint32_t LEVEL_AVX2 = 0x00400000;
inline constexpr uint32_t LEVEL_AVX2_HLE_RTM = 0x00800000;

// Masks of the two consumers: the gate needs LEVEL_AVX or above, the start-up
// check anything above LEVEL_GENERIC.
inline constexpr uint32_t kGateLevelMask = 0xfffe0000;
inline constexpr uint32_t kStartCheckLevelMask = 0xffffff80;

// The process's level: 0 until classified, then exactly one LEVEL_* bit.
extern std::atomic<uint32_t> CapabilityLevel;

// The level that `cpu` earns; reads the processor only through `cpu` and
// stores nothing, so tests can feed it any processor.
uint32_t classify_capability(const platform::ProcessorApi& cpu);
// Classifies the processor of the seam and publishes the result with one
// store into CapabilityLevel.
void classify_processor();

// Sets MXCSR flush-to-zero (flags bit 0), denormals-are-zero (bit 1) and bit
// 17 (bit 2); `known` vouches for bits 1 and 2 so they need no probe.
void set_float_control(uint32_t known, uint32_t flags);

// Prints the four-line refusal naming catalogue entry `requirement` on
// standard output and ends the process with status 1.
[[noreturn]] void refuse_processor(uint32_t requirement);

}  // namespace riroze
