// The four record settings: parsing and reading them from the environment.
#include "runtime/record_settings.h"

#include "runtime/environment_variables.h"
#include "runtime/runtime_state.h"

namespace riroze {

// Turns the text of a setting into a checked 32-bit number or a negative code, and stores the four
// results in g_runtime.settings. Blanks and tabs may stand before the number but not after it.
// Each kind rejects values below zero, so the codes -1 and -2 cannot be mistaken for a setting.
int32_t parse_record_setting(const char* value, int kind) {
  if (value == nullptr) return kSettingUnset;
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return kSettingInvalid;
  int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    // Tested after each digit, so number cannot overflow however long the text is. 2147483648
    // passes here because it still fits 32 bits with a minus sign.
    if (number > 0x80000000LL) return kSettingInvalid;
  }
  if (*p != '\0') return kSettingInvalid;
  if (negative) number = -number;
  if (number > INT32_MAX || number < INT32_MIN) return kSettingInvalid;
  switch (kind) {
    case 0:  // block size
      if (number < 0 || number > 2147467264) return kSettingInvalid;
      // 1000 becomes 1511 / 512 = 2 blocks, so 1024. The upper limit is itself a multiple of 512,
      // so rounding cannot go past it.
      return static_cast<int32_t>((number + 511) / 512 * 512);
    case 1:  // buffer count
      if (number < 0 || number > 127) return kSettingInvalid;
      return static_cast<int32_t>(number);
    default:  // record lengths
      if (number < 0) return kSettingInvalid;
      return static_cast<int32_t>(number);
  }
}

void read_record_settings() {
  g_runtime.settings.block_size = parse_record_setting(env_text(EnvText::FORT_BLOCKSIZE), 0);
  g_runtime.settings.buffer_count = parse_record_setting(env_text(EnvText::FORT_BUFFERCOUNT), 1);
  g_runtime.settings.fmt_recl = parse_record_setting(env_text(EnvText::FORT_FMT_RECL), 2);
  g_runtime.settings.ufmt_recl = parse_record_setting(env_text(EnvText::FORT_UFMT_RECL), 3);
}

}  // namespace riroze
