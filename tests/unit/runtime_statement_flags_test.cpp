// The named bits of the statement flags word, checked against the raw word:
// the dialogue's word, and byte 4, which reads as 0 without its extension bit.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/statement_flags.h"

namespace riroze {
namespace {

constexpr StatementFlag kAllFlags[] = {
    FLAG_ERROR_HANDLER,     FLAG_END_HANDLER,        FLAG_RUN_TIME_FORMAT,
    FLAG_CONSOLE_CONTROL,   FLAG_PAD_SHORT_RECORDS,  FLAG_ADVANCE_SPECIFIER,
    FLAG_EOR_HANDLER,       FLAG_SILENT_CONVERSION,  FLAG_COMPATIBILITY,
    FLAG_COMMAND_LINE_NAMES, FLAG_EXTENSION_BYTE,    FLAG_BUFFER_BY_DEFAULT,
    FLAG_KEYWORD_LIST,      FLAG_REPORT_FLOAT_FLAGS,
};

TEST(RuntimeStatementFlags, TheDialogueWordHasThreeOfTheNamedBits) {
  for (const StatementFlag flag : kAllFlags) {
    const bool expected = flag == FLAG_PAD_SHORT_RECORDS || flag == FLAG_SILENT_CONVERSION ||
                          flag == FLAG_EXTENSION_BYTE;
    EXPECT_EQ(flag_set(kDialogueFlags, flag), expected) << "flag at bit " << flag;
  }
  EXPECT_EQ(carriage_control_default(kDialogueFlags), 0);
}

TEST(RuntimeStatementFlags, ByteFourCountsOnlyWithTheExtensionBit) {
  const uint64_t extension = uint64_t{1} << 31;  // byte 3, bit 7
  struct Case {
    uint64_t byte_four;
    StatementFlag flag;
  };
  for (const Case& c : {Case{0x02, FLAG_BUFFER_BY_DEFAULT}, Case{0x10, FLAG_KEYWORD_LIST},
                        Case{0x40, FLAG_REPORT_FLOAT_FLAGS}}) {
    EXPECT_TRUE(flag_set(extension | (c.byte_four << 32), c.flag)) << c.byte_four;
    EXPECT_FALSE(flag_set(c.byte_four << 32, c.flag)) << c.byte_four;
  }
  for (const uint64_t chosen : {1u, 2u, 3u}) {
    EXPECT_EQ(carriage_control_default(extension | (chosen << 34)), chosen);
    EXPECT_EQ(carriage_control_default(chosen << 34), 0);
  }
  // Every bit but the extension bit, with byte 4 full: none of byte 4 reads as set.
  const uint64_t all_but_extension = ~extension;
  EXPECT_FALSE(flag_set(all_but_extension, FLAG_BUFFER_BY_DEFAULT));
  EXPECT_TRUE(flag_set(all_but_extension, FLAG_COMMAND_LINE_NAMES));
}

}  // namespace
}  // namespace riroze
