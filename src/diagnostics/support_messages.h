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
inline constexpr uint32_t kSupportKindMessage = 1;
inline constexpr uint32_t kSupportKindRequirement = 4;

struct SupportMessageEntry {
  uint32_t number;
  uint32_t kind;
  const char* text;
};

inline constexpr uint32_t kSupportMessageCount = 56;
extern const SupportMessageEntry SupportMessageCatalogue[kSupportMessageCount];

// Catalogue entries the gate prints.
inline constexpr uint32_t kSupportLineFeed = 0;
inline constexpr uint32_t kSupportNotBuiltForSystem = 49;
inline constexpr uint32_t kSupportRequiresAvx = 50;

}  // namespace riroze
