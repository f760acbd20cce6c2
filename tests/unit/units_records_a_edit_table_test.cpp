// A editing through the record statements, for every form of A descriptor a
// compiled format holds (short and long entries, with and without a width,
// repeat counts, reversion) and the formats next to them: the records that
// a WRITE sends and the items that a READ fills, with the condition of each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// Formats: group begin, one entry (as words), group end.
std::vector<uint32_t> around(std::vector<uint32_t> entry) {
  // Wraps one entry between the one-word group begin 0x36 and the group end 0x37, so
  // `around({0x00010048})` gives the three words 0x36, 0x00010048, 0x37.
  std::vector<uint32_t> format{0x36};
  format.insert(format.end(), entry.begin(), entry.end());
  format.push_back(0x37);
  return format;
}

// The short entry packs into one word: the repeat count in the upper half, the code 0x48 in the
// lower. 0x00030048 below is therefore the same edit three times.
const std::vector<uint32_t> kA = around({0x00010048});             // (A)
const std::vector<uint32_t> kA3 = around({0x00030048});            // (3A)
const std::vector<uint32_t> kA0 = around({0x00000048});            // a repeat count of 0 counts as 1
// A long entry spreads over words: the code, the repeat count 1, then the width 4.
const std::vector<uint32_t> kA4 = around({0x1D, 1, 4});            // (A4), long entry
const std::vector<uint32_t> kA0Width = around({0x1D, 1, 0});       // (A0)
// 0xFFFFFFFD is -3 as a signed 32-bit word. The value itself does not matter: with repeat count 2,
// "abc" and "de" go out whole as "abcde", and "f" starts a new record.
const std::vector<uint32_t> kANegative = around({0x1D, 2, 0xFFFFFFFDu});  // width -3: the item's length
const std::vector<uint32_t> kA200 = around({0x1D, 1, 200});        // wider than the record area
// Unlike the width 0 of (A0), which sends nothing of its item, the last 0 here does not cut the
// items: "p" and "q" go out as "pq".
const std::vector<uint32_t> kLongA = around({0x13, 2, 0});         // (2A), long entry
// All in one word: code 0x51 in the low byte, repeat count 2 in the next, width 6 in the upper
// half.
const std::vector<uint32_t> kShortA6 = around({0x00060251});       // (2A6), short entry
// Both tables expect condition 8 for this entry, with nothing written and the input item left
// untouched.
const std::vector<uint32_t> kComputed = around({0x021D, 1, 4, 0, 0, 0, 0});  // width computed at run time
const std::vector<uint32_t> kTwoEdits = {0x36, 0x00010048, 0x00010048, 0x37};
// The group begin takes three words here, so reversion has to find the entry behind them; the
// group still closes with the one-word 0x37.
const std::vector<uint32_t> kLongBegin = {0x01, 0, 0, 0x00010048, 0x37};

// The tables fill the members by position and usually stop after `items` or `stream`, so a new
// member belongs at the end, with a default that leaves the existing rows unchanged.
struct EditCase {
  const char* what;
  const std::vector<uint32_t>* format;
  std::vector<std::string> items;  // output: the bytes; input: their length, filled with '?'
  std::string stream{};            // input: what the unit's handle delivers
  uint8_t record_type = STREAM_CRLF;
  uint8_t carriage_control = LIST;
  bool pad_on = true;
  bool recl_defaulted = true;
  bool no_item_block = false;
  uint64_t flags = 0;
};

struct EditRun {
  int condition = 0;
  std::vector<std::string> writes;  // output
  std::vector<std::string> items;   // input
  uint64_t records = 0;             // the unit's record count after the statement
};

// Builds a fresh unit on a scripted pipe handle, lays the items out as descriptor bytes and
// argument words, runs one statement and copies the outcome into an EditRun. Input uses unit 5,
// output unit 6.
EditRun run_edit(FakeFiles& files, const EditCase& c, bool input) {
  files.clear_failures();
  const Handle handle = kFileHandle;
  FakeHandle& fake = files.handle(handle);
  // The same handle serves each row, so the writes and script of the row before have to go first.
  fake = FakeHandle{};
  fake.type = platform::FILE_KIND_PIPE;
  if (input) fake.script.push_back(ReadStep{c.stream});
  TestUnit unit(input ? 5 : 6, handle, platform::FILE_KIND_PIPE);
  UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set_carriage_control(c.carriage_control);
  u->connection.set(UNIT_PAD_ON, c.pad_on);
  u->connection.set(UNIT_RECL_DEFAULTED, c.recl_defaulted);
  // A copy, because an input statement stores into the strings while the table row stays const.
  std::vector<std::string> items = c.items;
  if (input) {
    // Keeps the length and overwrites the content, so a byte the statement never stored still
    // shows as '?'.
    for (std::string& item : items) item.assign(item.size(), '?');
  }
  std::vector<uint8_t> descriptor;
  std::vector<uint64_t> words;
  // Each item gives two descriptor bytes and two words, its length and its address. The addresses
  // point into `items`, which must not be resized or reassigned before the statement has run.
  for (std::string& item : items) {
    descriptor.push_back(ITEM_CHARACTER);
    descriptor.push_back(4);
    words.push_back(item.size());
    words.push_back(reinterpret_cast<uint64_t>(item.data()));
  }
  // With no items this end mark comes first and `words` is empty; the "no item" rows still expect
  // condition 0.
  descriptor.push_back(ITEM_END);
  descriptor.push_back(0);
  const uint64_t* block = c.no_item_block ? nullptr : words.data();
  EditRun run;
  run.condition = input ? input_statement(u, c.flags, descriptor.data(), block, c.format->data()).condition
                        : output_statement(u, c.flags, descriptor.data(), block, c.format->data()).condition;
  run.writes = fake.writes;
  run.items = items;
  run.records = u->connection.next_record_number;
  return run;
}

struct OutputRow {
  EditCase c;
  int condition;
  std::vector<std::string> writes;
};

TEST(UnitsRecordsAEditTable, OutputSendsItsRecords) {
  const std::string long_text(300, 'x');
  // Reversion, traced for (3A) with four items: the three edits take "a", "bb" and "ccc" into one
  // record, then the format starts again and "dddd" opens the next. With a width, a shorter item
  // is right-justified ("ab" in A4 gives "  ab") and a longer one keeps its leftmost characters
  // ("abcdefg" gives "abcd").
  std::vector<OutputRow> rows = {
      {{"no item", &kA, {}}, 0, {"\r\n"}},
      {{"one item", &kA, {"hello"}}, 0, {"hello\r\n"}},
      {{"an empty item", &kA, {""}}, 0, {"\r\n"}},
      {{"two items: reversion", &kA, {"one", "two"}}, 0, {"one\r\n", "two\r\n"}},
      {{"three items, (3A)", &kA3, {"a", "bb", "ccc"}}, 0, {"abbccc\r\n"}},
      {{"four items, (3A): reversion", &kA3, {"a", "bb", "ccc", "dddd"}}, 0, {"abbccc\r\n", "dddd\r\n"}},
      {{"repeat 0", &kA0, {"x", "y"}}, 0, {"x\r\n", "y\r\n"}},
      {{"(A4) shorter item", &kA4, {"ab"}}, 0, {"  ab\r\n"}},
      {{"(A4) longer item", &kA4, {"abcdefg"}}, 0, {"abcd\r\n"}},
      {{"(A0)", &kA0Width, {"abc"}}, 0, {"\r\n"}},
      {{"negative width", &kANegative, {"abc", "de", "f"}}, 0, {"abcde\r\n", "f\r\n"}},
      {{"width beyond the area: the record grows", &kA200, {"abc"}}, 0, {std::string(197, ' ') + "abc\r\n"}},
      {{"item beyond the area: the record grows", &kA, {long_text}}, 0, {long_text + "\r\n"}},
      {{"(2A) long entry", &kLongA, {"p", "q", "r"}}, 0, {"pq\r\n", "r\r\n"}},
      {{"(2A6) short entry", &kShortA6, {"p", "qqqqqqqq", "r"}}, 0, {"     pqqqqqq\r\n", "     r\r\n"}},
      {{"two descriptors", &kTwoEdits, {"p", "q", "r"}}, 0, {"pq\r\n", "r\r\n"}},
      {{"a long group begin", &kLongBegin, {"p", "q"}}, 0, {"p\r\n", "q\r\n"}},
      {{"a width computed at run time", &kComputed, {"p"}}, 8, {}},
  };
  EditCase no_words{"items without their words", &kA, {"abc"}};
  no_words.no_item_block = true;
  rows.push_back({no_words, 8, {}});
  // The same 300 characters succeed above, where the record length is defaulted and the record may
  // grow; here the statement ends with 66 and sends nothing.
  EditCase fixed{"cannot grow: 66", &kA, {long_text}};
  fixed.recl_defaulted = false;
  rows.push_back({fixed, 66, {}});
  // A FIXED record goes out to the end of its area (134 bytes less the LF
  // that LIST carriage control adds).
  const std::string blanks(131, ' ');
  // Matched by index with `types` below, so both lists and the loop bound change together. For
  // FIXED, 2 characters and 131 blanks make the 133 bytes before the LF; items of another length
  // would need another count of blanks.
  const std::vector<std::string> typed_writes[] = {{"ab\n", "cd\n"},
                                                   {"ab\r\n", "cd\r\n"},
                                                   {"ab\n", "cd\n"},
                                                   {"ab" + blanks + "\n", "cd" + blanks + "\n"},
                                                   {"ab\n", "cd\n"}};
  const uint8_t types[] = {STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE};
  for (int t = 0; t < 5; ++t) {
    EditCase typed{"record types", &kA, {"ab", "cd"}};
    typed.record_type = types[t];
    rows.push_back({typed, 0, typed_writes[t]});
  }
  EditCase none{"carriage control none", &kA, {"ab"}};
  none.carriage_control = NONE;
  rows.push_back({none, 0, {"ab\r\n"}});
  FakeFiles files;
  for (const OutputRow& row : rows) {
    const EditRun run = run_edit(files, row.c, false);
    EXPECT_EQ(run.condition, row.condition) << row.c.what;
    EXPECT_EQ(run.writes, row.writes) << row.c.what;
    // The record count names the next record: one more than those written.
    EXPECT_EQ(run.records, 1 + row.writes.size()) << row.c.what;
  }
}

struct InputRow {
  EditCase c;
  int condition;
  std::vector<std::string> items;
};

TEST(UnitsRecordsAEditTable, InputFillsItsItems) {
  // An item shorter than its field takes the rightmost characters: from "ABCD" a 2-byte item gets
  // "CD". A longer one is filled with blanks on the right. For (2A6) on "abcdefghijkl" the fields
  // are "abcdef" and "ghijkl", giving "def" and "ghijkl  ".
  std::vector<InputRow> rows = {
      {{"(A4) answer", &kA4, {"1234"}, "OK\r\n"}, 0, {"OK  "}},
      {{"(A4) long line", &kA4, {"1234"}, "OKAY THEN\r\n"}, 0, {"OKAY"}},
      {{"(A4) empty line", &kA4, {"1234"}, "\r\n"}, 0, {"    "}},
      {{"(A4) shorter item", &kA4, {"12"}, "ABCDEF\n"}, 0, {"CD"}},
      {{"(A4) longer item", &kA4, {"123456"}, "ABCDEF\n"}, 0, {"ABCD  "}},
      {{"no item", &kA4, {}, "x\n"}, 0, {}},
      {{"(A) two items: reversion", &kA, {"12", "345"}, "ab\ncdefg\nh\n"}, 0, {"ab", "cde"}},
      {{"(A) reversion at the end of the input", &kA, {"12", "345"}, "ab\n"}, 24, {"ab", "???"}},
      {{"(3A)", &kA3, {"1", "22", "333", "4444"}, "abcdef\nghijkl\n"}, 0, {"a", "bc", "def", "ghij"}},
      {{"negative width", &kANegative, {"123", "45"}, "abcdef\n"}, 0, {"abc", "de"}},
      {{"(2A6) short entry", &kShortA6, {"123", "45678901"}, "abcdefghijkl\n"}, 0, {"def", "ghijkl  "}},
      {{"(2A) long entry", &kLongA, {"123", "45"}, "abcdefghijkl\n"}, 0, {"abc", "de"}},
      {{"two descriptors", &kTwoEdits, {"12", "34"}, "abcd\n"}, 0, {"ab", "cd"}},
      {{"a width computed at run time", &kComputed, {"1234"}, "x\n"}, 8, {"????"}},
  };
  EditCase no_words{"items without their words", &kA4, {"1234"}, "x\n"};
  no_words.no_item_block = true;
  rows.push_back({no_words, 8, {"????"}});
  EditCase no_pad{"no padding, statement asks for it: 67", &kA4, {"1234"}, "ab\n"};
  no_pad.pad_on = false;
  // The flag constant is a bit number, shifted in 64 bits to match the width of `flags`.
  no_pad.flags = uint64_t{1} << FLAG_PAD_SHORT_RECORDS;
  rows.push_back({no_pad, 67, {"????"}});
  // Without the flag the same short line is no error: the field shrinks to the two characters
  // present, and the 4-byte item gets them followed by blanks.
  EditCase short_field{"no padding: a shorter field", &kA4, {"1234"}, "ab\n"};
  short_field.pad_on = false;
  rows.push_back({short_field, 0, {"ab  "}});
  // The first item keeps its "a", since the condition arises only when reversion fetches the
  // second line.
  rows.push_back({{"control-Z line at reversion: 24", &kA, {"1", "2"}, "a\n\x1a\n"}, 24, {"a", "?"}});
  FakeFiles files;
  for (const InputRow& row : rows) {
    const EditRun run = run_edit(files, row.c, true);
    EXPECT_EQ(run.condition, row.condition) << row.c.what;
    EXPECT_EQ(run.items, row.items) << row.c.what;
  }
}

}  // namespace
