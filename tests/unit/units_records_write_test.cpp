// Formatted record output over the fake file API: the dialogue's records byte
// for byte, record growth and overflow, terminators, buffering, block-size
// splitting, partial and failed writes, truncation and the statement's checks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// The upper half of the middle word is the repeat count, 1 here; 0x00020048 is (2A). It names no
// width, so each field is as long as its item.
const uint32_t kFormatA[] = {0x36, 0x00010048, 0x37};
const uint8_t kNoItems[] = {0x01, 0x00};
const uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
const uint8_t kThreeItems[] = {0x38, 0x04, 0x38, 0x04, 0x38, 0x04, 0x01, 0x00};

std::string from_hex(const char* hex) {
  // Each blank-separated token is read as one hexadecimal number and narrowed to one byte; the
  // loop ends at the first extraction that fails, normally the end of the text. A token of more
  // than two digits would lose its high bits.
  std::istringstream in(hex);
  std::string bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes += static_cast<char>(value);
  return bytes;
}

// The four messages of the dialogue, in code page 932.
const std::string kM1 = from_hex(
    "82 A8 8E 67 82 A2 82 CC 50 43 82 CC 83 56 83 58 83 65 83 80 82 A8 82 E6 82 D1 43 50 55 82 CD 81 41");
const std::string kM2 = from_hex(
    "4B 4F 56 41 83 76 83 8D 83 4F 83 89 83 80 82 CC 93 AE 8D EC 8A C2 8B AB 82 C6 82 B5 82 C4 96 E2 "
    "91 E8 82 A0 82 E8 82 DC 82 B9 82 F1 81 42");
const std::string kM3 = from_hex(
    "82 C8 82 A8 81 41 83 81 83 82 83 8A 97 65 97 CA 93 99 82 CD 81 41 95 CA 93 72 82 B2 8A 6D 94 46 "
    "82 AD 82 BE 82 B3 82 A2 81 42");
const std::string kM4 = from_hex(
    "83 76 83 8D 83 4F 83 89 83 80 82 F0 8F 49 97 B9 82 B7 82 E9 82 C9 82 CD 20 4F 4B 20 82 F0 93 FC "
    "97 CD 82 B5 82 C4 82 AD 82 BE 82 B3 82 A2 81 42");

// One WRITE under `format` of the given items (none when empty).
int write(UnitBlock* unit, const std::vector<std::string>& items,
          const uint32_t* format = kFormatA, uint64_t flags = kDialogueFlags) {
  std::vector<uint64_t> block;
  std::vector<uint8_t> descriptor;
  for (const std::string& item : items) {
    block.push_back(item.size());
    block.push_back(reinterpret_cast<uint64_t>(item.data()));
    descriptor.push_back(0x38);
    descriptor.push_back(0x04);
  }
  descriptor.push_back(0x01);
  descriptor.push_back(0x00);
  return output_statement(unit, flags, descriptor.data(), block.empty() ? nullptr : block.data(), format)
      .condition;
}

// The six writes of one dialogue pass.
void dialogue_block(UnitBlock* unit) {
  // An ASSERT in a helper only returns from the helper: after a failed write the calling test goes
  // on and its own checks run next. ASSERT_EQ also needs the function to return void.
  for (const std::vector<std::string>& items :
       {std::vector<std::string>{}, {kM1}, {kM2}, {kM3}, std::vector<std::string>{}, {kM4}}) {
    ASSERT_EQ(write(unit, items), 0);
  }
}

TEST(UnitsRecordsWrite, DialogueBlockOnAConsoleGoesThroughTheTextStreamOneWriteARecord) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_CHAR);
  dialogue_block(unit.get());

  // Every record is handed over with CR LF, and the text stream puts a CR before each line feed,
  // so the console receives CR CR LF.
  const std::string crcrlf = "\r\r\n";
  EXPECT_EQ(files.console, crcrlf + kM1 + crcrlf + kM2 + crcrlf + kM3 + crcrlf + crcrlf + kM4 + crcrlf);
  // The messages are 33, 46, 42 and 48 bytes long, 169 in all, and the six records add 3 bytes
  // each: 169 + 18 = 187.
  EXPECT_EQ(files.console.size(), 187u);
  ASSERT_EQ(files.text_writes.size(), 6u);
  EXPECT_EQ(files.text_writes[1], kM1 + "\r\n");
  EXPECT_TRUE(files.handle(kStdoutHandle).writes.empty());
  EXPECT_EQ(unit->connection.next_record_number, 7u);
}

TEST(UnitsRecordsWrite, DialogueBlockRedirectedGoesOutUnchanged) {
  for (platform::FileType type : {platform::FILE_KIND_PIPE, platform::FILE_KIND_DISK}) {
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, type);
    TestUnit unit(6, kStdoutHandle, type);
    dialogue_block(unit.get());
    const std::string crlf = "\r\n";
    EXPECT_EQ(files.written(kStdoutHandle), crlf + kM1 + crlf + kM2 + crlf + kM3 + crlf + crlf + kM4 + crlf);
    EXPECT_EQ(files.handle(kStdoutHandle).writes.size(), 6u);
    EXPECT_TRUE(files.text_writes.empty());
  }
}

TEST(UnitsRecordsWrite, AConsoleWhoseTextStreamFailsGetsTheSameBytesThroughWriteFile) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
  files.fail_call(FakeCall::write_console, 1, platform::err::kWriteFault, /*persist=*/true);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_CHAR);
  ASSERT_EQ(write(unit.get(), {"line\nbreak"}), 0);
  EXPECT_EQ(files.written(kStdoutHandle), "line\nbreak\r\n");
}

// The handle's write after a failed text-mode write takes only part of the
// record: what it leaves goes out as text again, and the record is written.
TEST(UnitsRecordsWrite, WhatTheHandleLeavesAfterAFailedTextWriteGoesOutAsText) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR).max_write = 4;
  files.fail_call(FakeCall::write_console, 1, platform::err::kWriteFault);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_CHAR);
  ASSERT_EQ(write(unit.get(), {"line\nbreak"}), 0);
  EXPECT_EQ(files.written(kStdoutHandle), "line");
  const std::vector<std::string> rest = {"\nbreak\r\n"};
  EXPECT_EQ(files.text_writes, rest);
}

TEST(UnitsRecordsWrite, AConsoleThatIsNotTheStandardOutputIsWrittenUnchanged) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
  // The unit's handle is a console too, but not the standard output, and that decides: the line
  // feed inside the item and the one in the terminator both stay as they are.
  files.handle(kFileHandle).type = platform::FILE_KIND_CHAR;
  TestUnit unit(6, kFileHandle, platform::FILE_KIND_CHAR);
  ASSERT_EQ(write(unit.get(), {"a\nb"}), 0);
  EXPECT_EQ(files.written(kFileHandle), "a\nb\r\n");
  EXPECT_TRUE(files.text_writes.empty());
}

TEST(UnitsRecordsWrite, FormatAWritesOneRecordPerItemAndOneEmptyRecordForNone) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  ASSERT_EQ(write(unit.get(), {"one", "two", "three"}), 0);
  ASSERT_EQ(write(unit.get(), {}), 0);
  const std::vector<std::string> expected = {"one\r\n", "two\r\n", "three\r\n", "\r\n"};
  EXPECT_EQ(files.handle(kStdoutHandle).writes, expected);
  EXPECT_EQ(unit->connection.next_record_number, 5u);
}

TEST(UnitsRecordsWrite, RepeatCountAndWidthOfTheDescriptor) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  const uint32_t a_twice[] = {0x36, 0x00020048, 0x37};   // (2A)
  const uint32_t a4_twice[] = {0x36, 0x1D, 2, 4, 0x37};  // (2A4)
  ASSERT_EQ(write(unit.get(), {"ab", "cde", "fgh"}, a_twice), 0);
  ASSERT_EQ(write(unit.get(), {"xy", "abcdef"}, a4_twice), 0);
  // Two fields fit each record, so the third item opens a second one. Under A4 a shorter item is
  // right-justified, "xy" becoming two blanks and xy, and a longer one keeps its leftmost 4
  // characters, abcd.
  const std::vector<std::string> expected = {"abcde\r\n", "fgh\r\n", "  xyabcd\r\n"};
  EXPECT_EQ(files.handle(kStdoutHandle).writes, expected);
}

// Formats of more than one descriptor: their plans give the same A fields as
// a single descriptor, each descriptor with its own repeat count and width,
// and reversion to the group.
TEST(UnitsRecordsWrite, TheInterpretersAFieldsAndReversion) {
  struct Case {
    const char* what;
    std::vector<uint32_t> format;
    std::vector<std::string> items;
    std::vector<std::string> records;
  };
  // For (2A2, A3), abc is cut to ab, d becomes a blank and d, and efghi is cut to efg, which makes
  // "ab defg". The fourth item finds the format used up, so it starts a new record at the first
  // descriptor, with width 2.
  const Case cases[] = {
      {"(A4, A)", {0x36, 0x00040151, 0x00010048, 0x37}, {"ab", "cdef", "xyz"}, {"  abcdef\r\n", " xyz\r\n"}},
      {"(2A2, A3)", {0x36, 0x00020251, 0x00030151, 0x37}, {"abc", "d", "efghi", "j"}, {"ab defg\r\n", " j\r\n"}},
      {"(A4, A) ends at the second descriptor", {0x36, 0x00040151, 0x00010048, 0x37}, {"ab"}, {"  ab\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    ASSERT_EQ(write(unit.get(), c.items, c.format.data()), 0);
    EXPECT_EQ(files.handle(kStdoutHandle).writes, c.records);
    EXPECT_EQ(unit->connection.next_record_number, 1 + c.records.size());
  }
}

TEST(UnitsRecordsWrite, AFormatWithoutDataEditDescriptorFailsWith105WhenItemsRemain) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  const uint32_t empty_format[] = {0x36, 0x37};
  EXPECT_EQ(write(unit.get(), {"x"}, empty_format), DIAG_NO_DATA_EDIT);
  EXPECT_EQ(write(unit.get(), {}, empty_format), 0);  // nothing left to transfer: one empty record
  EXPECT_EQ(files.written(kStdoutHandle), "\r\n");
}

TEST(UnitsRecordsWrite, ALongItemGrowsTheAreaBy512AndTheAreaStaysGrown) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  const std::string long_item(200, 'x');
  ASSERT_EQ(write(unit.get(), {long_item}), 0);
  // The area starts at 134, the record length of 132 plus 2. 200 characters do not fit, so both
  // grow by 512, to 646 and 644, while the buffer of 8192 is large enough already.
  EXPECT_EQ(unit->record.area_length, 134u + 512u);
  EXPECT_EQ(unit->connection.recl, 132u + 512u);
  EXPECT_EQ(unit->record.buffer_capacity, 8192u);
  ASSERT_EQ(write(unit.get(), {std::string(600, 'y')}), 0);
  EXPECT_EQ(unit->record.area_length, 646u);
  const std::vector<std::string> expected = {long_item + "\r\n", std::string(600, 'y') + "\r\n"};
  EXPECT_EQ(files.handle(kStdoutHandle).writes, expected);
}

TEST(UnitsRecordsWrite, AnItemBeyondTheBufferEnlargesIt) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  const std::string item(20000, 'z');
  ASSERT_EQ(write(unit.get(), {item}), 0);
  EXPECT_GE(unit->record.buffer_capacity, 20002u);
  EXPECT_EQ(files.written(kStdoutHandle), item + "\r\n");
}

TEST(UnitsRecordsWrite, AFixedRecordLengthOverflowsWith66) {
  struct Case {
    uint64_t recl;
    std::size_t item;
    int condition;
  };
  // The record length of FORT_FMT_RECL: recl n, area n + 1, no growth.
  for (const Case& c : {Case{40, 46, DIAG_RECORD_OVERFLOW}, Case{40, 40, 0}, Case{48, 48, 0}}) {
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    unit->connection.recl = c.recl;
    unit->record.area_length = c.recl + 1;
    unit->connection.set(UNIT_RECL_DEFAULTED, false);
    EXPECT_EQ(write(unit.get(), {std::string(c.item, 'k')}), c.condition) << c.recl << " " << c.item;
    EXPECT_EQ(files.written(kStdoutHandle).size(), c.condition == 0 ? c.item + 2 : 0u);
  }
}

TEST(UnitsRecordsWrite, EachRecordTypeAppendsItsTerminator) {
  struct Case {
    RecordType type;
    CarriageControl control;
    const char* record;
  };
  const Case cases[] = {
      {STREAM_CRLF, LIST, "ab\r\n"}, {STREAM_LF, NONE, "ab\n"}, {STREAM_CR, NONE, "ab\r"},
      {STREAM, NONE, "ab"},          {STREAM_LF, LIST, "ab\n"},
      {STREAM_CR, LIST, "ab\r\n"},  // under LIST a line feed follows other terminators
  };
  for (const Case& c : cases) {
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    unit->connection.set_record_type(c.type);
    unit->connection.set_carriage_control(c.control);
    ASSERT_EQ(write(unit.get(), {"ab"}), 0);
    EXPECT_EQ(files.written(kStdoutHandle), c.record) << int(c.type) << " " << int(c.control);
  }
}

TEST(UnitsRecordsWrite, ABufferedUnitKeepsRecordsUntilTheBufferIsNearlyFull) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
  files.handle(kFileHandle).type = platform::FILE_KIND_DISK;
  TestUnit unit(6, kFileHandle, platform::FILE_KIND_DISK);
  unit->connection.set(riroze::UNIT_BUFFERED, true);
  unit->connection.device_code = kDeviceOrdinaryFile;

  std::string expected;
  int records = 0;
  while (files.handle(kFileHandle).writes.empty()) {
    const std::string item = "record " + std::to_string(records++);
    ASSERT_EQ(write(unit.get(), {item}), 0);
    expected += item + "\r\n";
    // Records of at most 12 bytes fill 8192 bytes in fewer than 700 rounds, so 2000 is reached
    // only when the unit never writes, and the loop then ends as a failure instead of running on.
    ASSERT_LT(records, 2000);
  }
  // One write took every record so far, once fewer than two areas were left.
  EXPECT_EQ(files.handle(kFileHandle).writes.size(), 1u);
  EXPECT_EQ(files.written(kFileHandle), expected);
  // Two areas of 134 bytes are the room that must stay free, 268 in all; the 16 allows for the
  // last record. The write therefore comes with between 7909 and 8192 bytes collected.
  EXPECT_GT(expected.size(), 8192u - 2 * 134 - 16);
  EXPECT_LE(expected.size(), 8192u);

  ASSERT_EQ(write(unit.get(), {"last"}), 0);
  EXPECT_EQ(files.handle(kFileHandle).writes.size(), 1u);
  EXPECT_TRUE(unit->record.output_waiting);
  // A call without bytes adds nothing but pushes out what is waiting, and returns 1 on success.
  // Until then "last" exists only in the buffer, as output_waiting shows.
  EXPECT_EQ(write_bytes(unit.get(), nullptr, 0), 1);  // flush
  EXPECT_EQ(files.written(kFileHandle), expected + "last\r\n");
  EXPECT_FALSE(unit->record.output_waiting);
  EXPECT_EQ(unit->record.pending_output, nullptr);
}

TEST(UnitsRecordsWrite, LongOutputIsSplitAtTheBlockSizeAndPartialWritesContinue) {
  struct Case {
    uint64_t block_size;
    uint32_t max_write;
    std::vector<std::size_t> sizes;
  };
  // The record is 42 bytes. After a partial write the next request starts where it stopped and is
  // again up to a whole block: with blocks of 16 and 10 taken a call the sizes are 10, 10, 10, 10,
  // 2, and not 10, 6, 10, 6, 10.
  const Case cases[] = {
      {16, 0xFFFFFFFFu, {16, 16, 10}},
      {0, 7, {7, 7, 7, 7, 7, 7}},  // the platform takes 7 bytes a call
      {16, 10, {10, 10, 10, 10, 2}},
  };
  const std::string item(40, 'q');
  for (const Case& c : cases) {
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    unit->connection.block_size = c.block_size;
    files.handle(kStdoutHandle).max_write = c.max_write;
    ASSERT_EQ(write(unit.get(), {item}), 0);
    std::vector<std::size_t> sizes;
    for (const std::string& w : files.handle(kStdoutHandle).writes) sizes.push_back(w.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(files.written(kStdoutHandle), item + "\r\n");
    EXPECT_EQ(unit->connection.bytes_written, 42u);
  }
}

TEST(UnitsRecordsWrite, FailedWrites) {
  struct Case {
    const char* what;
    int64_t device_code;
    uint32_t error;
    bool takes_nothing;
    int condition;
    uint32_t kept_error;
  };
  const Case cases[] = {
      {"no standard output: dropped", kDeviceStandardOutput, platform::err::kInvalidHandleError, false, 0, 0},
      {"invalid handle of a file", kDeviceOrdinaryFile, platform::err::kInvalidHandleError, false,
       DIAG_WRITE_ERROR, platform::err::kInvalidHandleError},
      {"reader gone", kDeviceStandardOutput, platform::err::kPipeNoData, false, DIAG_WRITE_ERROR,
       platform::err::kPipeNoData},
      // Not a missing standard output: reported, never dropped.
      {"standard output opened for reading only", kDeviceStandardOutput, platform::err::kAccessDenied, false,
       DIAG_WRITE_ERROR, platform::err::kAccessDenied},
      {"disk full", kDeviceOrdinaryFile, platform::err::kDiskFull, false, DIAG_WRITE_ERROR,
       platform::err::kDiskFull},
      {"a write that takes nothing", kDeviceStandardOutput, 0, true, DIAG_WRITE_ERROR,
       platform::err::kWriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    unit->connection.device_code = c.device_code;
    if (c.error != 0) files.fail_call(FakeCall::write_file, 1, c.error, /*persist=*/true);
    files.handle(kStdoutHandle).write_takes_nothing = c.takes_nothing;
    EXPECT_EQ(write(unit.get(), {"text"}), c.condition);
    EXPECT_EQ(unit->connection.last_os_error, c.kept_error);
    // A dropped record counts as written, a refused one does not.
    EXPECT_EQ(unit->connection.next_record_number, c.condition == 0 ? 2u : 1u);
  }
}

TEST(UnitsRecordsWrite, TheFirstRecordCutsTheFileBehindItself) {
  FakeFiles files;
  FakeHandle& file = files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_DISK);
  file.content = "old content that is longer";
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_DISK);
  unit->connection.set(riroze::UNIT_TRUNCATE_AFTER_WRITE, true);
  ASSERT_EQ(write(unit.get(), {"new"}), 0);
  EXPECT_EQ(file.content, "new\r\n");
  EXPECT_FALSE(unit->connection.has(riroze::UNIT_TRUNCATE_AFTER_WRITE));
  ASSERT_EQ(write(unit.get(), {"more"}), 0);
  EXPECT_EQ(file.content, "new\r\nmore\r\n");
  // The content would be the same had the second record cut the file as well, since it ends the
  // file anyway. The count is what shows that the flag works once.
  EXPECT_EQ(file.truncations, 1);
}

TEST(UnitsRecordsWrite, AFailedTruncationIsAWriteError) {
  FakeFiles files;
  (void)files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_DISK);
  files.fail_call(FakeCall::set_end_of_file, 1, platform::err::kAccessDenied, /*persist=*/true);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_DISK);
  unit->connection.set(riroze::UNIT_TRUNCATE_AFTER_WRITE, true);
  EXPECT_EQ(write(unit.get(), {"new"}), DIAG_WRITE_ERROR);
  EXPECT_EQ(unit->connection.last_os_error, platform::err::kAccessDenied);
}

TEST(UnitsRecordsWrite, UnitsThatCannotTakeFormattedSequentialOutput) {
  struct Case {
    void (*apply)(UnitConnection& c);
    int condition;
  };
  for (const Case& c : {Case{[](UnitConnection& u) { u.set(UNIT_READ_ONLY, true); }, DIAG_READONLY},
                        Case{[](UnitConnection& u) { u.set(UNIT_FORMATTED, false); }, DIAG_UNFORMATTED},
                        Case{[](UnitConnection& u) { u.set_access(ACCESS_DIRECT); }, DIAG_DIRECT}}) {
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
    c.apply((*unit.get()).connection);
    EXPECT_EQ(write(unit.get(), {"x"}), c.condition);
    EXPECT_TRUE(files.handle(kStdoutHandle).writes.empty());
  }
}

TEST(UnitsRecordsWrite, HandlerMarksAreTakenFromTheFlagsWord) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  unit->connection.set(riroze::UNIT_READ_ONLY, true);  // fails after the marks are taken
  // 0x02000003 has bits 0 and 1 of byte 0 and bit 1 of byte 3 set, which give the three marks
  // checked below.
  ASSERT_EQ(write(unit.get(), {"x"}, kFormatA, 0x02000003ull), DIAG_READONLY);
  EXPECT_TRUE(unit->marks.error_handler);
  EXPECT_TRUE(unit->marks.end_handler);
  EXPECT_TRUE(unit->marks.silent_conversion);
  // The dialogue's word has no handler bits, and those two marks fall back to false: they are set
  // anew by each statement and do not carry over, even from one that failed.
  ASSERT_EQ(write(unit.get(), {"x"}, kFormatA, kDialogueFlags), DIAG_READONLY);
  EXPECT_FALSE(unit->marks.error_handler);
  EXPECT_FALSE(unit->marks.end_handler);
  EXPECT_TRUE(unit->marks.silent_conversion);  // byte 3, bit 1 of the dialogue's word
}

TEST(UnitsRecordsWrite, ProgramStopBuildsItsRecordFromRawBytes) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  ASSERT_EQ(begin_record(unit.get()), 0);
  // begin_record, the appends and complete_record run in this order, and the record goes out as
  // one write at the end. The text is 305 bytes, more than the first area of 134, so the second
  // append has to enlarge it while keeping "STOP " in place.
  ASSERT_EQ(append_record_bytes(unit.get(), "STOP ", 5), 0);
  const std::string message(300, 'm');
  ASSERT_EQ(append_record_bytes(unit.get(), message.data(), message.size()), 0);
  ASSERT_EQ(complete_record(unit.get()), 0);
  EXPECT_EQ(files.handle(kStdoutHandle).writes, std::vector<std::string>{"STOP " + message + "\r\n"});
}

TEST(UnitsRecordsWrite, LeavingInputModeGivesASeekableFileItsReadAheadBack) {
  for (uint32_t seek_error : {0u, static_cast<uint32_t>(platform::err::kAccessDenied)}) {
    FakeFiles files;
    FakeHandle& file = files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_DISK);
    file.content = "0123456789";
    file.position = 10;
    if (seek_error != 0) files.fail_call(FakeCall::set_file_pointer, 1, seek_error, /*persist=*/true);
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_DISK);
    unit->record.read_ahead_present = true;
    unit->record.next_record = unit->record.buffer + 6;
    unit->record.unread_count = 4;
    if (seek_error == 0) {
      ASSERT_EQ(write(unit.get(), {"ab"}), 0);
      EXPECT_EQ(file.content, "012345ab\r\n");
      EXPECT_EQ(unit->record.unread_count, 0u);
      EXPECT_FALSE(unit->record.read_ahead_present);
    } else {
      EXPECT_EQ(write(unit.get(), {"ab"}), DIAG_WRITE_ERROR);
      EXPECT_EQ(unit->connection.last_os_error, seek_error);
    }
  }
}

}  // namespace
