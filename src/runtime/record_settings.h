// The four record settings read from the environment at start-up.
#pragma once

#include <cstdint>

namespace riroze {

// Setting values: -1 unset, -2 invalid, otherwise the value.
inline constexpr int32_t kSettingUnset = -1;
inline constexpr int32_t kSettingInvalid = -2;

struct RecordSettings {
  int32_t block_size;    // FORT_BLOCKSIZE, rounded up to a multiple of 512
  int32_t buffer_count;  // FORT_BUFFERCOUNT, 0 to 127
  int32_t fmt_recl;      // FORT_FMT_RECL
  int32_t ufmt_recl;     // FORT_UFMT_RECL
};

// Parses one numeric setting the way start-up does; exposed for tests.
// `kind`: 0 block size, 1 buffer count, 2 and 3 record lengths.
int32_t parse_record_setting(const char* value, int kind);
// Reads the four settings from the environment into g_runtime.settings.
void read_record_settings();

}  // namespace riroze
