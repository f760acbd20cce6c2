// The A-shape path of the record statements against the format interpreter:
// for every shape of format it recognises, and formats next to it that it must
// leave to the interpreter, both ways give the same result, unit block,
// record buffer, format state, items and platform calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units_a_shape_compare.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// Formats: group begin, one entry (as words), group end.
std::vector<uint32_t> around(std::vector<uint32_t> entry) {
  // An entry may span several words: {0x1D, 1, 4} gives 0x36, 0x1D, 1, 4, 0x37.
  std::vector<uint32_t> format{0x36};
  format.insert(format.end(), entry.begin(), entry.end());
  format.push_back(0x37);
  return format;
}

const std::vector<uint32_t> kA = around({0x00010048});             // (A)
const std::vector<uint32_t> kA3 = around({0x00030048});            // (3A)
const std::vector<uint32_t> kA0 = around({0x00000048});            // a repeat count of 0 counts as 1
const std::vector<uint32_t> kA4 = around({0x1D, 1, 4});            // (A4), long entry
const std::vector<uint32_t> kA0Width = around({0x1D, 1, 0});       // (A0)
const std::vector<uint32_t> kANegative = around({0x1D, 2, 0xFFFFFFFDu});  // width -3: the item's length
const std::vector<uint32_t> kA200 = around({0x1D, 1, 200});        // wider than the record area
const std::vector<uint32_t> kLongA = around({0x13, 2, 0});         // (2A), long entry
const std::vector<uint32_t> kShortA6 = around({0x00060251});       // (2A6), short entry
const std::vector<uint32_t> kComputed = around({0x021D, 1, 4, 0, 0, 0, 0});  // width computed at run time
// The entry is the one of kA, only given twice between the same begin and end, so the second entry
// alone must turn the shape down.
const std::vector<uint32_t> kTwoEdits = {0x36, 0x00010048, 0x00010048, 0x37};
// Entry and end are those of kA; only the begin differs, taking three words where around() puts
// one.
const std::vector<uint32_t> kLongBegin = {0x01, 0, 0, 0x00010048, 0x37};

TEST(UnitsRecordsAShape, RecognisesOnlyTheFormatsItCarriesOut) {
  struct Case {
    const char* what;
    const std::vector<uint32_t>& format;
    bool shaped;
  };
  const Case cases[] = {
      {"(A)", kA, true},          {"(3A)", kA3, true},       {"(A4)", kA4, true},
      {"(2A) long", kLongA, true}, {"(2A6) short", kShortA6, true},
      {"computed width", kComputed, false}, {"two descriptors", kTwoEdits, false},
      {"long group begin", kLongBegin, false},
  };
  // A fresh shape for each row, and EXPECT with the row's label, so one wrong answer names its
  // format and the remaining rows still run.
  for (const Case& c : cases) {
    AShape shape;
    EXPECT_EQ(a_shape_of(c.format.data(), &shape), c.shaped) << c.what;
  }
  AShape shape;
  // The table tests only acceptance; this tests the decoded fields. In 0x00060251 the upper half,
  // 6, must come out as the width and the byte below it, 2, as the repeat. ASSERT, because the
  // fields mean nothing after a refusal.
  ASSERT_TRUE(a_shape_of(kShortA6.data(), &shape));
  EXPECT_EQ(shape.operation, FORMAT_OP_A_WIDTH);
  EXPECT_EQ(shape.repeat, 2);
  EXPECT_EQ(shape.width, 6);
  // The shape still holds repeat 2 from the call before, so the expected 1 has to be written by
  // this call.
  ASSERT_TRUE(a_shape_of(kA0.data(), &shape));
  EXPECT_EQ(shape.repeat, 1);
}

TEST(UnitsRecordsAShape, OutputGivesWhatTheInterpreterGives) {
  // Has to be alive before the first case runs: its constructor installs the fake file and thread
  // API, its destructor takes them out again.
  FakeFiles files;
  const std::string long_text(300, 'x');
  struct Case {
    const char* what;
    ShapeCase c;
  };
  // Sets only what the rows share; every other field keeps the default of ShapeCase, and cases
  // needing another setting change it after the table is built.
  auto out = [](const std::vector<uint32_t>& format, std::vector<std::string> items) {
    ShapeCase c;
    c.format = format;
    c.items = std::move(items);
    return c;
  };
  std::vector<Case> cases = {
      {"no item", out(kA, {})},
      {"one item", out(kA, {"hello"})},
      {"an empty item", out(kA, {""})},
      {"two items: reversion", out(kA, {"one", "two"})},
      {"three items, (3A)", out(kA3, {"a", "bb", "ccc"})},
      {"four items, (3A): reversion", out(kA3, {"a", "bb", "ccc", "dddd"})},
      {"repeat 0", out(kA0, {"x", "y"})},
      {"(A4) shorter item", out(kA4, {"ab"})},
      {"(A4) longer item", out(kA4, {"abcdefg"})},
      {"(A0)", out(kA0Width, {"abc"})},
      {"negative width", out(kANegative, {"abc", "de", "f"})},
      {"width beyond the area: the record grows", out(kA200, {"abc"})},
      {"item beyond the area: the record grows", out(kA, {long_text})},
      {"(2A) long entry", out(kLongA, {"p", "q", "r"})},
      {"(2A6) short entry", out(kShortA6, {"p", "qqqqqqqq", "r"})},
      {"items without their words", out(kA, {"abc"})},
  };
  // Applies to the last row of the table, so it must run before any push_back, and a row added to
  // the table belongs above that one.
  cases.back().c.no_item_block = true;
  Case fixed{"cannot grow: 66", out(kA, {long_text})};
  // The same item as in the row where the record grows; the record length that is no longer
  // defaulted is the only change.
  fixed.c.recl_defaulted = false;
  cases.push_back(fixed);
  // Two items under (A) make two records, so each type's record ending is compared both at
  // reversion and at the end of the statement.
  for (uint8_t type : {STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE}) {
    Case typed{"record types", out(kA, {"ab", "cd"})};
    typed.c.record_type = type;
    cases.push_back(typed);
  }
  Case none{"carriage control none", out(kA, {"ab"})};
  none.c.carriage_control = NONE;
  cases.push_back(none);
  for (const Case& c : cases) {
    bool shaped = false;
    // An empty string means that both ways agreed. The check of shaped keeps a case from passing
    // merely because its format was left to the interpreter.
    EXPECT_EQ(compare_shape_case(c.c, &shaped), "") << c.what;
    EXPECT_TRUE(shaped) << c.what;
  }
}

TEST(UnitsRecordsAShape, InputGivesWhatTheInterpreterGives) {
  FakeFiles files;
  struct Case {
    const char* what;
    ShapeCase c;
  };
  // The items hold digits before the read and the streams hold letters, so a byte the read left
  // alone differs from a delivered one.
  auto in = [](const std::vector<uint32_t>& format, std::vector<std::string> items, std::string stream) {
    ShapeCase c;
    c.input = true;
    c.format = format;
    c.items = std::move(items);
    c.stream = std::move(stream);
    return c;
  };
  std::vector<Case> cases = {
      {"(A4) answer", in(kA4, {"1234"}, "OK\r\n")},
      {"(A4) long line", in(kA4, {"1234"}, "OKAY THEN\r\n")},
      {"(A4) empty line", in(kA4, {"1234"}, "\r\n")},
      {"(A4) shorter item", in(kA4, {"12"}, "ABCDEF\n")},
      {"(A4) longer item", in(kA4, {"123456"}, "ABCDEF\n")},
      {"no item", in(kA4, {}, "x\n")},
      {"(A) two items: reversion", in(kA, {"12", "345"}, "ab\ncdefg\nh\n")},
      {"(A) reversion at the end of the input", in(kA, {"12", "345"}, "ab\n")},
      {"(3A)", in(kA3, {"1", "22", "333", "4444"}, "abcdef\nghijkl\n")},
      {"negative width", in(kANegative, {"123", "45"}, "abcdef\n")},
      {"(2A6) short entry", in(kShortA6, {"123", "45678901"}, "abcdefghijkl\n")},
      {"(2A) long entry", in(kLongA, {"123", "45"}, "abcdefghijkl\n")},
      {"items without their words", in(kA4, {"1234"}, "x\n")},
  };
  // Again the last row of the table, so this too must come before the first push_back.
  cases.back().c.no_item_block = true;
  // The line gives 2 bytes to a field of 4. Padding is off on the unit, and bit 18 (2 * 8 + 2) is
  // set in the statement's flags.
  Case no_pad{"no padding, statement asks for it: 67", in(kA4, {"1234"}, "ab\n")};
  no_pad.c.pad_on = false;
  no_pad.c.flags = uint64_t{1} << (2 * 8 + 2);
  cases.push_back(no_pad);
  // The same unit setting, line and item as the case before, but without the flag bit, so the two
  // cases differ only in what the statement asks for.
  Case short_field{"no padding: a shorter field", in(kA4, {"1234"}, "ab\n")};
  short_field.c.pad_on = false;
  cases.push_back(short_field);
  // Two items are needed: the first takes "a", and reversion then reads the line holding only
  // 0x1A. The \n directly after it also ends the hex escape, which would take in a following hex
  // digit.
  Case control_z{"control-Z line at reversion: 24", in(kA, {"1", "2"}, "a\n\x1a\n")};
  cases.push_back(control_z);
  for (const Case& c : cases) {
    bool shaped = false;
    EXPECT_EQ(compare_shape_case(c.c, &shaped), "") << c.what;
    EXPECT_TRUE(shaped) << c.what;
  }
}

}  // namespace
