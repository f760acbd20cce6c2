// Fuzz target for the FOR_FMT_TERMINATOR parser. Beyond memory safety it
// checks that an invalid value leaves the setting cleared, that an accepted
// setting is well formed, and that writing an accepted setting back out and
// parsing it again gives the same terminator for every unit it mentions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "units/connection/terminator_setting.h"
#include "units/table/unit_block.h"

namespace {

bool valid_terminator(uint8_t t) {
  return t == 0 || t == riroze::STREAM_LF || t == riroze::STREAM_CR || t == riroze::STREAM_CRLF;
}

const char* terminator_name(uint8_t t) {
  return t == riroze::STREAM_LF ? "LF" : t == riroze::STREAM_CR ? "CR" : "CRLF";
}

std::string write_back(const riroze::TerminatorSetting& s) {
  if (s.range_count == 0) return s.default_terminator == 0 ? "" : terminator_name(s.default_terminator);
  std::string text;
  if (s.default_terminator != 0) text += std::string(terminator_name(s.default_terminator)) + ";";
  text += std::string(terminator_name(s.listed_terminator)) + ":";
  for (int32_t i = 0; i < s.range_count; ++i) {
    if (i > 0) text += ",";
    text += std::to_string(s.ranges[i].first);
    if (s.ranges[i].last != s.ranges[i].first) text += "-" + std::to_string(s.ranges[i].last);
  }
  return text;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  riroze::TerminatorSetting setting;
  if (!riroze::parse_terminator_setting(value.c_str(), &setting)) {
    check(setting.default_terminator == 0 && setting.listed_terminator == 0 &&
          setting.range_count == 0);
    return 0;
  }
  check(valid_terminator(setting.default_terminator));
  check(valid_terminator(setting.listed_terminator));
  check(setting.range_count >= 0 && setting.range_count <= riroze::kTerminatorMaxItems);
  for (int32_t i = 0; i < setting.range_count; ++i) {
    check(setting.ranges[i].first >= 0 && setting.ranges[i].first <= setting.ranges[i].last);
  }

  const std::string again_text = write_back(setting);
  riroze::TerminatorSetting again;
  check(riroze::parse_terminator_setting(again_text.c_str(), &again));
  for (int32_t i = 0; i < setting.range_count; ++i) {
    for (int32_t unit : {setting.ranges[i].first, setting.ranges[i].last}) {
      check(riroze::terminator_for_unit(setting, unit) == riroze::terminator_for_unit(again, unit));
    }
  }
  for (int32_t unit : {-5, 0, 5, 6, 99, 100000}) {
    check(riroze::terminator_for_unit(setting, unit) == riroze::terminator_for_unit(again, unit));
  }
  return 0;
}
