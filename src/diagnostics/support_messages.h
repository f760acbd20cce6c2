// The support-message catalogue: the texts of the processor gate's refusal and
// of the traceback's status words, built in or taken from a localized module.
#pragma once

#include <cstdint>

namespace riroze {

// Prints catalogue entry `number` on standard output; `count` arguments follow
// for its conversions.
void print_support_message(uint32_t number, int count, ...);
// The text of catalogue entry `number` with its `count` arguments put in.
const char* support_message_text(uint32_t number, int count, ...);

// The support-message catalogue: number (its position), kind and text.
inline constexpr uint32_t SUPPORT_KIND_MESSAGE = 1;
inline constexpr uint32_t SUPPORT_KIND_REQUIREMENT = 4;

struct SupportMessageEntry {
  uint32_t number;
  uint32_t kind;
  const char* text;
};

inline constexpr uint32_t SUPPORT_MESSAGE_COUNT = 56;
extern const SupportMessageEntry SupportMessageCatalogue[SUPPORT_MESSAGE_COUNT];

// Catalogue entries the gate prints.
inline constexpr uint32_t SUPPORT_LINE_FEED = 0;
inline constexpr uint32_t SUPPORT_NOT_BUILT_FOR_SYSTEM = 49;
inline constexpr uint32_t SUPPORT_REQUIRES_AVX = 50;

}  // namespace riroze
