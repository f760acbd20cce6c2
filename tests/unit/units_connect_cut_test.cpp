// Whether the first record on a disk file cuts the file behind itself: only
// when the unit writes from the start of the file through a handle that does
// not append. Appending only adds: what another writer adds to the file, and
// what was there, stays, also when the disk fills part-way through a record.
#include <string>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/records/record_statements.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

namespace p = riroze::platform;

const uint32_t kFormatA[] = {0x36, 0x00010048, 0x37};
const uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
const std::string kOld = "old content, longer than two records\n";

class UnitsConnectCutTest : public UnitsTest {
 protected:
  // The dialogue's WRITE of one item to unit 6 (connecting it the first
  // time); `handled` gives it an error handler, which takes a failure's number.
  static int write(const std::string& item, bool handled = false) {
    uint64_t statement[2] = {0, 0};
    const uint64_t block[2] = {item.size(), reinterpret_cast<uint64_t>(item.data())};
    const uint64_t flags = riroze::kDialogueFlags | (handled ? 1u : 0u);
    return riroze::write_formatted_sequential(statement, 6, flags, kOneItem, block, kFormatA);
  }
  static riroze::UnitBlock* six() { return riroze::g_unit_table.slots[11].first; }
};

TEST_F(UnitsConnectCutTest, TheFirstRecordCutsOnlyAFileWrittenFromItsStart) {
  struct Case {
    const char* what;
    std::string content;
    int64_t position;
    bool appends;
    bool position_unknown;  // the connection's question about the position fails
    bool cut;
    std::string after;      // the file after the records "one" and "two"
  };
  const std::string records = "one\r\ntwo\r\n";
  const Case cases[] = {
      {"from the start (1<>f)", kOld, 0, false, false, true, records},
      {"an empty file (>)", "", 0, false, false, true, records},
      {"appending (>> on Linux, FILE_APPEND_DATA on Windows)", kOld, 0, true, false, false, kOld + records},
      {"appending, the position at the end", kOld, static_cast<int64_t>(kOld.size()), true, false, false,
       kOld + records},
      {"positioned at the end by its opener (cmd's >>)", kOld, static_cast<int64_t>(kOld.size()), false, false,
       false, kOld + records},
      {"positioned inside by its opener", kOld, 4, false, false, false,
       kOld.substr(0, 4) + records + kOld.substr(4 + records.size())},
      {"a position that cannot be asked", kOld, 0, false, true, false, records + kOld.substr(records.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::FakeHandle& out = files.set_std(p::STD_OUTPUT, FakeFiles::kStdOut, p::FILE_KIND_DISK);
    out.content = c.content;
    out.position = c.position;
    out.appends = c.appends;
    if (c.position_unknown) files.fail_call(FakeCall::set_file_pointer, 1, p::err::kInvalidParameter);
    ASSERT_EQ(0, write("one"));
    EXPECT_EQ(c.appends, six()->connection.has(riroze::UNIT_APPENDS));
    ASSERT_EQ(0, write("two"));
    EXPECT_EQ(c.after, out.content);
    EXPECT_EQ(c.cut ? 1 : 0, out.truncations);
    TearDown();
    files.clear_failures();
    SetUp();
  }
}

TEST_F(UnitsConnectCutTest, AHandleThatAppendsKeepsEveryByteOfAnotherWriter) {
  test_support::FakeHandle& out = files.set_std(p::STD_OUTPUT, FakeFiles::kStdOut, p::FILE_KIND_DISK);
  out.appends = true;
  out.content = "theirs 1\n";
  // The other writer appends right behind each of our records.
  int turn = 1;
  out.after_write = [&turn](std::string& content) { content += "theirs " + std::to_string(++turn) + "\n"; };
  ASSERT_EQ(0, write("one"));
  ASSERT_EQ(0, write("two"));
  out.after_write = nullptr;
  EXPECT_EQ("theirs 1\none\r\ntheirs 2\ntwo\r\ntheirs 3\n", out.content);

  // The disk fills part-way through a record: what the write took stays, as
  // anything another writer may have added behind it would (a handle that
  // cannot be appended to keeps its file whole: UnitsRecordsFullDisk).
  out.disk_space = static_cast<int64_t>(out.content.size()) + 3;
  EXPECT_EQ(riroze::DIAG_WRITE_ERROR, write("three", true));
  EXPECT_EQ("theirs 1\none\r\ntheirs 2\ntwo\r\ntheirs 3\nthr", out.content);
  EXPECT_EQ(0, out.truncations);
}

}  // namespace
}  // namespace units_test
