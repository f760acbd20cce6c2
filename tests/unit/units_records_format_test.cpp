// The compiled format: the code table checked against the rules that define
// it, entry lengths, operand decoding and the interpreter's walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "units/formats/format.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using units_records_test::kStdoutHandle;
using units_records_test::TestUnit;

// The operation that short code `code` (0x35-0x6B) names: operations 0-50 in
// order without those that have no short form, then 108-115.
int short_operation(int code) {
  // Builds the list so that an operation's place in it is its short code less 53. Code 0x48 is 72,
  // place 19, operation 19. Code 0x51 is 81, place 28, but 28 is left out of the list, so it gives
  // operation 29.
  std::vector<int> ops;
  for (int op = 0; op <= 50; ++op) {
    // Leaving out four of the 51 operations keeps 47, and the eight added below make 55, one for
    // each short code from 53 to 107.
    if (op != 28 && op != 32 && op != 35 && op != 48) ops.push_back(op);
  }
  for (int op = 108; op <= 115; ++op) ops.push_back(op);
  // The checked access throws for a code outside the short range instead of reading past the list.
  return ops.at(static_cast<std::size_t>(code - 53));
}

TEST(UnitsRecordsCodeTable, EveryCodeHasTheKindLengthAndOperationItsRangeGives) {
  for (int code = 0; code < kFormatCodeCount; ++code) {
    SCOPED_TRACE(code);
    const FormatCode& row = kFormatCodeTable[code];
    if (code <= 51) {
      EXPECT_GE(row.kind, 1);
      EXPECT_LE(row.kind, 5);
      // Entry 28 has only a 4-byte fixed part because the characters of the constant follow it;
      // format_entry_length adds them.
      EXPECT_EQ(row.length, code == 28 ? 4 : 12);
      EXPECT_EQ(row.operation, code);
    } else if (code == 52) {
      EXPECT_EQ(row.kind, FORMAT_KIND_UNUSED);
    } else if (code <= 107) {
      EXPECT_GE(row.kind, 6);
      EXPECT_LE(row.kind, 10);
      EXPECT_EQ(row.length, 4);
      EXPECT_EQ(row.operation, short_operation(code));
    } else {
      EXPECT_GE(row.kind, 1);
      EXPECT_LE(row.kind, 5);
      EXPECT_EQ(row.length, 12);
      EXPECT_EQ(row.operation, code);
    }
  }
  // The entries of the dialogue's formats.
  EXPECT_EQ(kFormatCodeTable[0x36].operation, FORMAT_OP_FORMAT_BEGIN);
  EXPECT_EQ(kFormatCodeTable[0x37].operation, FORMAT_OP_FORMAT_END);
  EXPECT_EQ(kFormatCodeTable[0x48].operation, FORMAT_OP_A);
  EXPECT_EQ(kFormatCodeTable[0x48].kind, FORMAT_KIND_SHORT_REPEAT);
  EXPECT_EQ(kFormatCodeTable[0x1D].operation, FORMAT_OP_A_WIDTH);
}

TEST(UnitsRecordsCodeTable, EntryLengths) {
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
    uint32_t length;
  };
  // A constant takes 4 bytes plus its characters rounded up to a multiple of 4, so 5 characters
  // give 4 + 8 = 12. The 0x02 in the second byte of a long entry raises its length from 12 to 28.
  // A length of 0 means that the code has no entry.
  const Case cases[] = {
      {"short", {0x48, 0, 1, 0}, 4},
      {"long", {0x1D, 0, 0, 0}, 12},
      {"long with a computed width", {0x1D, 0x02, 0, 0}, 28},
      {"constant of 0 characters", {0x1C, 0, 0, 0}, 4},
      {"constant of 4 characters", {0x1C, 0, 4, 0}, 8},
      {"constant of 5 characters", {0x1C, 0, 5, 0}, 12},
      {"unused code", {52, 0, 0, 0}, 0},
      {"code beyond the table", {116, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_entry_length(c.entry.data()), c.length) << c.what;
  }
}

class UnitsRecordsInterpreter : public ::testing::Test {
 protected:
  // Declared before unit_, so the fake API is installed when the unit is built and is still there
  // when the unit is destroyed.
  units_records_test::FakeFiles files_;
  TestUnit unit_{6, kStdoutHandle, platform::FILE_KIND_CHAR};

  // Points the unit at a format made of `words` and takes its first item.
  int start(const std::vector<uint32_t>& words) {
    // The format state keeps pointers into the words, and callers pass temporaries, so a copy must
    // outlive this call for the later next_format_item calls.
    words_ = words;
    reset_format_state(unit_->connection.format_state, words_.data());
    return next_format_item(unit_.get());
  }
  FormatState& state() { return *unit_->connection.format_state; }
  std::vector<uint32_t> words_;
};

TEST_F(UnitsRecordsInterpreter, DecodesTheOperandsOfEachLayout) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // group begin, the entry, group end
    int operation, repeat, width, digits;
  };
  // Read each word from its low byte. 0x00070351 is code 0x51, repeat 3, width 7; 0x030A024A is
  // code 0x4A, repeat 2, width 10, digits 3. Code 0x48 has its repeat in the upper half, and 0x3C
  // its width. A width of -1 means that the entry gives none.
  const Case cases[] = {
      {"A, short, repeat 1", {0x36, 0x00010048, 0x37}, 19, 1, -1, 0},
      {"A, short, repeat 5", {0x36, 0x00050048, 0x37}, 19, 5, -1, 0},
      {"A4, long", {0x36, 0x1D, 1, 4, 0x37}, 29, 1, 4, 0},
      {"A7 three times, short with repeat byte", {0x36, 0x00070351, 0x37}, 29, 3, 7, 0},
      {"repeat 0 counts as one use", {0x36, 0x00000048, 0x37}, 19, 1, -1, 0},
      {"width-only short entry", {0x36, 0x0009003C, 0x37}, 7, 1, 9, 0},
      {"repeat, width and digits in bytes", {0x36, 0x030A024A, 0x37}, 21, 2, 10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The group begin is passed over without being reported, so the first item is already the
    // entry under test.
    ASSERT_EQ(start(c.words), 0);
    EXPECT_EQ(state().operation, c.operation);
    EXPECT_EQ(state().repeat, c.repeat);
    EXPECT_EQ(state().width, c.width);
    EXPECT_EQ(state().digits, c.digits);
  }
}

TEST_F(UnitsRecordsInterpreter, GroupEndReturnsToTheStartAndReversionFindsTheDescriptorAgain) {
  ASSERT_EQ(start({0x36, 0x00010048, 0x37}), 0);
  EXPECT_EQ(state().operation, FORMAT_OP_A);
  EXPECT_TRUE(state().data_edit_seen);
  ASSERT_EQ(next_format_item(unit_.get()), 0);
  EXPECT_EQ(state().operation, FORMAT_OP_FORMAT_END);
  // Reporting the end also moves the walk back to the start, which is why the next call finds the
  // same descriptor without a reset.
  EXPECT_EQ(state().entry, state().start);
  ASSERT_EQ(next_format_item(unit_.get()), 0);
  EXPECT_EQ(state().operation, FORMAT_OP_A);
}

TEST_F(UnitsRecordsInterpreter, AFormatWithoutDescriptorsReportsThatNoneWasSeen) {
  ASSERT_EQ(start({0x36, 0x37}), 0);
  EXPECT_EQ(state().operation, FORMAT_OP_FORMAT_END);
  // The flag tells a format with nothing to edit from one whose descriptors are merely used up;
  // both report the same end operation.
  EXPECT_FALSE(state().data_edit_seen);
}

TEST_F(UnitsRecordsInterpreter, EntriesItCannotInterpretFailTheInternalCheck) {
  // The last format spells out all seven words of its 28-byte entry, so the group end stands where
  // the entry length puts it.
  const std::vector<uint32_t> bad[] = {
      {0x36, 52, 0x37},             // the unused code
      {0x36, 0x80, 0x37},           // beyond the table
      {0x36, 0x0000021D, 1, 4, 0, 0, 0, 0, 0x37},  // a width computed at run time
  };
  for (const auto& words : bad) {
    // The failure comes back as result 8, with both the place and the kind of the check recorded
    // in the state.
    EXPECT_EQ(start(words), 8);
    EXPECT_NE(state().check_source, nullptr);
    EXPECT_NE(state().check, CHECK_NONE);
  }
}

}  // namespace
