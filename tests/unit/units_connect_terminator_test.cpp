// FOR_FMT_TERMINATOR: the parser of its values and the terminator each unit gets.
#include <gtest/gtest.h>

#include <string>

#include "units/connection/terminator_setting.h"
#include "units/table/unit_block.h"

namespace {

using riroze::STREAM_CR;
using riroze::STREAM_CRLF;
using riroze::STREAM_LF;

// Builds a comma-separated list of `count` consecutive unit numbers starting at 10: items(3) gives
// "10,11,12". The first entry gets no comma, so the list never opens with an empty item. The last
// number is 9 + count, so 64 items end at 73 and 65 items end at 74.
std::string items(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(10 + i);
  return list;
}

struct UnitTerminator {
  int32_t unit;
  uint8_t terminator;
};

// In the expected pairs, 0 means that the unit gets no terminator from the setting. With
// "CRLF;LF:6" the part before the semicolon is the default for unlisted units, so 5 and 7 get
// CRLF, while the listed unit 6 gets LF.
TEST(UnitsConnectTerminatorSetting, AcceptedValuesGiveEachUnitItsTerminator) {
  struct Case {
    std::string value;
    std::vector<UnitTerminator> expected;
  };
  const Case cases[] = {
      {"", {{5, 0}, {6, 0}}},
      {"CR", {{5, STREAM_CR}, {6, STREAM_CR}, {1000, STREAM_CR}}},
      {"LF", {{5, STREAM_LF}, {6, STREAM_LF}, {-4, STREAM_LF}}},
      {"CRLF", {{5, STREAM_CRLF}, {6, STREAM_CRLF}}},
      {"CRLF;LF:6", {{5, STREAM_CRLF}, {6, STREAM_LF}, {7, STREAM_CRLF}}},
      {"LF:5,7-9", {{5, STREAM_LF}, {6, 0}, {7, STREAM_LF}, {9, STREAM_LF}, {10, 0}}},
      {"CR;6", {{5, STREAM_CR}, {6, STREAM_CR}}},  // both CR: the list is ignored
      {"LF;6", {{5, STREAM_LF}, {6, STREAM_CR}}},  // listed units default to CR
      {"6", {{5, 0}, {6, STREAM_CR}}},
      {"CR:5-5,6", {{4, 0}, {5, STREAM_CR}, {6, STREAM_CR}, {7, 0}}},
      {"LF:0-2147483647", {{0, STREAM_LF}, {2147483647, STREAM_LF}, {-1, 0}}},
      {"LF:" + items(64), {{10, STREAM_LF}, {73, STREAM_LF}, {74, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    riroze::TerminatorSetting setting{};
    ASSERT_TRUE(riroze::parse_terminator_setting(c.value.c_str(), &setting));
    for (const UnitTerminator& u : c.expected) {
      EXPECT_EQ(u.terminator, riroze::terminator_for_unit(setting, u.unit)) << "unit " << u.unit;
    }
  }
  // A null value is accepted just as the empty string is, and leaves unit 6 without a terminator.
  riroze::TerminatorSetting unset{};
  ASSERT_TRUE(riroze::parse_terminator_setting(nullptr, &unset));
  EXPECT_EQ(0, riroze::terminator_for_unit(unset, 6));
}

TEST(UnitsConnectTerminatorSetting, RejectedValuesClearTheSetting) {
  // Two entries sit one step past a limit accepted above: 65 list items against 64, and unit
  // 2147483648 against 2147483647.
  const std::string cases[] = {
      "5-", "5,", "9-5", " LF", "lf", "LF ", "Cr", "CRLF;", "LF:", "CR;LF:", ";5", ":5",
      "LF:CR;5", "CR;LF;5", "LF:5;6", "5 ,6", "-5", "+5", "5--7", "5-7-9", "LF:2147483648",
      "CRCR", "LFCR", "CRLF:LF;5", "LF:" + items(65), "CR;LF:" + items(65)};
  for (const std::string& value : cases) {
    SCOPED_TRACE(value);
    riroze::TerminatorSetting setting{};
    // Starts from a non-zero default, so the zero expected below shows that the failed parse
    // cleared it.
    setting.default_terminator = STREAM_LF;
    EXPECT_FALSE(riroze::parse_terminator_setting(value.c_str(), &setting));
    EXPECT_EQ(0, setting.default_terminator);
    EXPECT_EQ(0, setting.range_count);
    EXPECT_EQ(0, riroze::terminator_for_unit(setting, 5));
    EXPECT_EQ(0, riroze::terminator_for_unit(setting, 6));
  }
}

}  // namespace
