// The record terminator setting FOR_FMT_TERMINATOR: a default terminator, a
// terminator for listed units, and up to 64 ranges of unit numbers.
#pragma once

#include <cstdint>

namespace riroze {

inline constexpr int kTerminatorMaxItems = 64;

struct TerminatorRange {
  int32_t first;
  int32_t last;  // inclusive
};

// Terminators are 0 (none) or the RecordType STREAM_LF, STREAM_CR, STREAM_CRLF.
struct TerminatorSetting {
  uint8_t default_terminator;  // units outside the list
  uint8_t listed_terminator;   // units in the list
  int32_t range_count;
  TerminatorRange ranges[kTerminatorMaxItems];
};

// Parses a value of FOR_FMT_TERMINATOR: null or empty, exactly CR, LF or CRLF,
// or [T ";"] [T ":"] list. Returns false for an invalid value, which leaves
// *out cleared (no terminator for any unit). Pure: reads nothing else.
bool parse_terminator_setting(const char* value, TerminatorSetting* out);

// The terminator the setting gives a unit: 0 when none applies.
uint8_t terminator_for_unit(const TerminatorSetting& setting, int32_t unit);

// The process's setting, read from the environment by the first call; an
// invalid value raises warning 96 once and counts as none.
const TerminatorSetting& process_terminator_setting();

// Makes the next process_terminator_setting read the environment again
// (tests that change FOR_FMT_TERMINATOR).
void forget_terminator_setting();

}  // namespace riroze
