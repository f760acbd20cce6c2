// Formatted record input over the fake file API: the dialogue's answers, the
// three read modes and what each takes from its handle, end of input and read
// errors, long lines, padding and reversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/records/record_io.h"
#include "support/fake_threads.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// A single field of width 4, whatever the length of the item. It makes the cut and the padding
// visible: a longer item gets blanks after the field, a shorter one only a part of it.
const uint32_t kFormatA4[] = {0x36, 0x1D, 1, 4, 0x37};

// One READ under `format` into items of the given lengths; the items' bytes
// after the statement land in *out (unchanged items keep '#').
int read(UnitBlock* unit, std::vector<std::string>* out, std::vector<std::size_t> lengths = {4},
         const uint32_t* format = kFormatA4, uint64_t flags = kDialogueFlags) {
  // All strings are in place before the second loop takes their addresses. Adding a string later
  // could make the vector move them, and the bytes of a short string may lie inside the string
  // object itself, so the block would point at old memory.
  out->clear();
  for (std::size_t n : lengths) out->push_back(std::string(n, '#'));
  std::vector<uint64_t> block;
  std::vector<uint8_t> descriptor;
  // The block gets two words for an item, its length and then its address, and the descriptor gets
  // one pair of bytes. Both must run in the same order and have the same number of entries.
  for (std::string& item : *out) {
    block.push_back(item.size());
    block.push_back(reinterpret_cast<uint64_t>(&item[0]));
    descriptor.push_back(0x38);
    descriptor.push_back(0x04);
  }
  // This pair closes the list and is there even when no item is. The block pointer is then passed
  // as null explicitly, since data() of an empty vector may or may not be null.
  descriptor.push_back(0x01);
  descriptor.push_back(0x00);
  return input_statement(unit, flags, descriptor.data(), block.empty() ? nullptr : block.data(), format)
      .condition;
}

// A unit 5 on a console standard input that delivers `lines`, one per read.
struct ConsoleInput {
  // The order of the members matters: the constructor takes console out of files, so files has to
  // exist first, and unit, declared last, is destroyed before the fake API it reads from.
  FakeFiles files;
  FakeHandle& console;
  TestUnit unit{5, kStdinHandle, platform::FILE_KIND_CHAR};
  explicit ConsoleInput(const std::vector<std::string>& lines)
      : console(files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_CHAR)) {
    // An element is what one read can deliver, not one record. It may hold several line ends, and
    // the records after the first are then served without another read.
    for (const std::string& line : lines) console.script.push_back({line});
  }
};

TEST(UnitsRecordsRead, TheDialogueAnswers) {
  struct Case {
    std::string typed;  // what one console read delivers
    int condition;
    std::string answer;
  };
  // A record is what stands before the LF, less one CR directly in front of it. So "O\rK\r\n"
  // gives the three characters O, CR and K and one blank of padding. Ctrl-Z ends the input only
  // when it is the whole record; followed by x it is data like any other character.
  const Case cases[] = {
      {"\r\n", 0, "    "},  // Enter alone, or a line of CR alone: an empty record
      {"OK\r\n", 0, "OK  "},
      {"OK \r\n", 0, "OK  "},
      {"OK  anything\r\n", 0, "OK  "},
      {"ok\r\n", 0, "ok  "},
      {"OKAY\r\n", 0, "OKAY"},
      {" OK\r\n", 0, " OK "},
      {"\x1A\r\n", DIAG_END_OF_FILE, "####"},
      {"\x1A" "x\r\n", 0, "\x1A" "x  "},
      {"O\rK\r\n", 0, "O\rK "},
      {"\r\r\n", 0, "\r   "},  // only the CR before the LF is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ConsoleInput in({c.typed});
    std::vector<std::string> items;
    EXPECT_EQ(read(in.unit.get(), &items), c.condition);
    EXPECT_EQ(items[0], c.answer);
    // The console is asked for a full buffer at once, and the one line it returns is enough: there
    // is no second request.
    EXPECT_EQ(in.console.read_requests, std::vector<uint32_t>{8192});
    // This holds for the Ctrl-Z line as well: it ends the input but was read as a record. Input
    // that ends without any bytes leaves the number at 1, as EndOfInputAndReadErrors shows.
    EXPECT_EQ(in.unit->connection.next_record_number, 2u);
  }
}

// A pipe cannot take bytes back, so whatever is read past the line end would be lost to anyone
// else who reads the same handle. Asking for single bytes leaves the rest of the input in the
// pipe.
TEST(UnitsRecordsRead, APipeOnStandardInputIsReadOneByteAtATimeAndNothingBeyondTheLine) {
  FakeFiles files;
  FakeHandle& pipe = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_PIPE);
  pipe.script.push_back({"abc\nOK\n"});
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_PIPE);
  std::vector<std::string> items;
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "abc ");
  // One request each for a, b, c and the LF.
  EXPECT_EQ(pipe.read_requests, std::vector<uint32_t>(4, 1));
  ASSERT_EQ(pipe.script.size(), 1u);
  EXPECT_EQ(pipe.script.front().bytes, "OK\n");
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
  EXPECT_TRUE(pipe.script.empty());
}

// A file can be moved back, so a whole chunk is read and the part beyond the record is returned by
// a seek. After each READ the file position is the start of the next record, as another reader of
// the handle would expect.
TEST(UnitsRecordsRead, ADiskFileOnStandardInputIsReadOnceAndGivenBackPerRecord) {
  FakeFiles files;
  FakeHandle& file = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_DISK);
  file.content = "abc\r\nOK\r\nxyz";
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_DISK);
  std::vector<std::string> items;

  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "abc ");
  EXPECT_EQ(file.read_requests, std::vector<uint32_t>{134});
  // The read brings all 12 bytes; "abc" and its CR LF take 5, so the position goes back by 7.
  EXPECT_EQ(file.seeks, std::vector<int64_t>{-7});  // the supplied line end is not given back
  EXPECT_EQ(file.position, 5);

  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
  // The second read starts at 5 and brings 7 bytes, of which "OK" and its CR LF use 4.
  EXPECT_EQ(file.position, 9);
  EXPECT_EQ(file.seeks.size(), 2u);

  // The last line has no line end: it is a record, and nothing is given back.
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "xyz ");
  EXPECT_EQ(file.position, 12);
  EXPECT_EQ(file.seeks.size(), 2u);
  // The third READ also needed just one request: three bytes with no line end were accepted as the
  // last record without asking again.
  EXPECT_EQ(file.read_requests.size(), 3u);

  EXPECT_EQ(read(unit.get(), &items), DIAG_END_OF_FILE);
}

// The record itself has arrived, but the file position is now past the next one. Reporting success
// would let a later reader of the handle miss "more", so the READ fails and keeps the error of the
// seek.
TEST(UnitsRecordsRead, AFailedGiveBackOfADiskStandardInputIsAReadError) {
  FakeFiles files;
  FakeHandle& file = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_DISK);
  file.content = "abc\nmore\n";
  // The failure persists from the first call on, so that trying the seek again would not help
  // either.
  files.fail_call(FakeCall::set_file_pointer, 1, platform::err::kInvalidParameter, /*persist=*/true);
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_DISK);
  std::vector<std::string> items;
  EXPECT_EQ(read(unit.get(), &items), DIAG_READ_ERROR);
  EXPECT_EQ(unit->connection.last_os_error, platform::err::kInvalidParameter);
}

TEST(UnitsRecordsRead, ADiskLineLongerThanTheChunkDoublesTheReadSize) {
  FakeFiles files;
  FakeHandle& file = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_DISK);
  const std::string line(1000, 'L');
  file.content = line + "\nnext\n";
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_DISK);
  std::vector<std::string> items;
  ASSERT_EQ(read(unit.get(), &items, {1000}, kFormatA4), 0);
  EXPECT_EQ(items[0], "LLLL" + std::string(996, ' '));
  // Each request is twice the one before. The first three add up to 938 bytes, fewer than the 1001
  // that the line and its LF take, so a fourth is needed.
  EXPECT_EQ(file.read_requests, (std::vector<uint32_t>{134, 268, 536, 1072}));
  // The position is right behind the LF: what the last read brought of "next" has been given back.
  EXPECT_EQ(file.position, 1001);
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "next");
}

TEST(UnitsRecordsRead, AnyOtherHandleIsReadInBlocksAndServedFromTheReadAhead) {
  FakeFiles files;
  // Standard input is a different handle here, which is what makes the unit's own handle an
  // ordinary one that may be read ahead.
  files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_CHAR);
  FakeHandle& file = files.handle(kFileHandle);
  file.type = platform::FILE_KIND_DISK;
  file.content = "first\nsecond\r\nlast";
  TestUnit unit(5, kFileHandle, platform::FILE_KIND_DISK);
  unit->connection.device_code = kDeviceOrdinaryFile;
  std::vector<std::string> items;
  for (const char* expected : {"firs", "seco", "last"}) {
    ASSERT_EQ(read(unit.get(), &items), 0);
    EXPECT_EQ(items[0], expected);
  }
  // All three records came out of one block. The bytes not yet used stay in the unit's buffer, so
  // there is nothing to give back and no seek.
  EXPECT_EQ(file.read_requests, std::vector<uint32_t>{8192});
  EXPECT_TRUE(file.seeks.empty());
}

TEST(UnitsRecordsRead, APipeReadInBlocksJoinsALineThatArrivesInPieces) {
  FakeFiles files;
  files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_CHAR);
  FakeHandle& fifo = files.handle(kFileHandle);
  fifo.type = platform::FILE_KIND_PIPE;
  // The first READ needs two steps to complete "OK" and keeps "nex" as read-ahead. The second READ
  // has to join the "t" to it, then meets the end of the script.
  fifo.script = {{"O"}, {"K\nnex"}, {"t"}};
  TestUnit unit(5, kFileHandle, platform::FILE_KIND_PIPE);
  unit->connection.device_code = kDeviceOrdinaryFile;
  std::vector<std::string> items;
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
  // The writer closes after "next" without a line end: still a record.
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "next");
  EXPECT_EQ(read(unit.get(), &items), DIAG_END_OF_FILE);
}

TEST(UnitsRecordsRead, ALastLineWithoutLineEndOnAPipeIsARecord) {
  FakeFiles files;
  FakeHandle& pipe = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_PIPE);
  // The step after these two bytes is missing, which the fake reports as the end. The bytes
  // already read count as a record, and only the next READ returns the end of the file.
  pipe.script.push_back({"OK"});
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_PIPE);
  std::vector<std::string> items;
  ASSERT_EQ(read(unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
  EXPECT_EQ(read(unit.get(), &items), DIAG_END_OF_FILE);
}

TEST(UnitsRecordsRead, AConsoleLineLongerThanTheBufferDoublesIt) {
  // The first line has 4 + 10000 + 2 = 10006 bytes. The buffer holds 8192, so 1814 are left over
  // and it grows to 16384.
  ConsoleInput in({"ABCD" + std::string(10000, 'x') + "\r\n", "OK\r\n"});
  std::vector<std::string> items;
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "ABCD");
  EXPECT_EQ(in.unit->record.buffer_capacity, 16384u);
  EXPECT_EQ(in.unit->record.area_length, 16384u);
  // The second request is for the free half of the doubled buffer, 16384 - 8192, so the bytes
  // already read stay where they belong.
  EXPECT_EQ(in.console.read_requests, (std::vector<uint32_t>{8192, 8192}));
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
}

TEST(UnitsRecordsRead, EndlessInputEndsWith98WhenTheLargestBufferIsFull) {
  // /dev/zero as standard input: a character device whose reads never bring a
  // line end. The buffer doubles up to 2^31 bytes and no further.
  FakeFiles files;
  FakeHandle& zero = files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_CHAR);
  zero.endless = true;
  TestUnit unit(5, kStdinHandle, platform::FILE_KIND_CHAR);
  std::vector<std::string> items;
  EXPECT_EQ(read(unit.get(), &items), DIAG_BUFFER_MEMORY);
  EXPECT_EQ(items[0], "####");
  // Starting from 8192, which is 2^13, this is the eighteenth doubling.
  EXPECT_EQ(unit->record.buffer_capacity, 0x80000000u);
  // Summed in 64 bits, so that a total far beyond the limit cannot wrap round to the expected
  // number.
  uint64_t requested = 0;
  for (uint32_t n : zero.read_requests) requested += n;
  EXPECT_EQ(requested, 0x80000000u);  // the whole buffer was filled, nothing more asked
}

TEST(UnitsRecordsRead, EndOfInputAndReadErrors) {
  // kept_error is the system error left in the connection, and yields is the number of sleeps of
  // length zero that the READ made.
  struct Case {
    const char* what;
    Handle handle;
    platform::FileType type;
    std::vector<ReadStep> script;
    int condition;
    uint32_t kept_error;
    int yields;
  };
  // The same broken pipe is the end of the input on standard input and a read error on another
  // handle. An aborted read gives up the processor once, whether it then counts as the end or as
  // an error; a control handler runs on a thread of its own and can get its turn there.
  const Case cases[] = {
      {"nothing left", kStdinHandle, platform::FILE_KIND_PIPE, {}, DIAG_END_OF_FILE, 0, 0},
      {"handle at its end", kStdinHandle, platform::FILE_KIND_CHAR, {{"", platform::err::kHandleEof}},
       DIAG_END_OF_FILE, platform::err::kHandleEof, 0},
      {"broken pipe on standard input", kStdinHandle, platform::FILE_KIND_PIPE,
       {{"", platform::err::kBrokenPipe}}, DIAG_END_OF_FILE, platform::err::kBrokenPipe, 0},
      {"broken pipe elsewhere", kFileHandle, platform::FILE_KIND_PIPE, {{"", platform::err::kBrokenPipe}},
       DIAG_READ_ERROR, platform::err::kBrokenPipe, 0},
      {"read fault", kStdinHandle, platform::FILE_KIND_CHAR, {{"", platform::err::kReadFault}},
       DIAG_READ_ERROR, platform::err::kReadFault, 0},
      {"console read aborted by a control event", kStdinHandle, platform::FILE_KIND_CHAR,
       {{"", 0, true}}, DIAG_END_OF_FILE, 0, 1},
      {"aborted read that fails", kStdinHandle, platform::FILE_KIND_CHAR,
       {{"", platform::err::kOperationAborted}}, DIAG_READ_ERROR, platform::err::kOperationAborted, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    test_support::FakeThreads threads(/*instant_sleep=*/true);
    // Standard input is registered for all cases. Where a case uses that handle its type is
    // replaced just below; where it uses the other one, the unit is thereby not on standard input.
    files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_CHAR);
    FakeHandle& h = files.handle(c.handle);
    h.type = c.type;
    h.script.assign(c.script.begin(), c.script.end());
    TestUnit unit(5, c.handle, c.type);
    std::vector<std::string> items;
    EXPECT_EQ(read(unit.get(), &items), c.condition);
    EXPECT_EQ(unit->connection.last_os_error, c.kept_error);
    EXPECT_EQ(threads.zero_sleeps.load(), c.yields);
    EXPECT_EQ(items[0], "####");
    // Unlike the Ctrl-Z line, a read that brings no bytes does not advance the record number.
    EXPECT_EQ(unit->connection.next_record_number, 1u);  // no record was read
  }
}

TEST(UnitsRecordsRead, AnEndOfInputErrorAfterDataEndsTheLastRecord) {
  // Windows ends an anonymous pipe with a read that fails with
  // ERROR_BROKEN_PIPE, not with a read of 0 bytes: the bytes read before it
  // are the last record, and the next READ meets the end of the file.
  struct Case {
    const char* what;
    Handle handle;
    uint32_t error;
    int first, second;  // conditions of the two READs
    const char* answer;
  };
  const Case cases[] = {
      {"broken pipe on standard input", kStdinHandle, platform::err::kBrokenPipe, 0,
       DIAG_END_OF_FILE, "OK  "},
      {"handle at its end", kFileHandle, platform::err::kHandleEof, 0, DIAG_END_OF_FILE, "OK  "},
      // Elsewhere a broken pipe is a read error, data or not.
      {"broken pipe elsewhere", kFileHandle, platform::err::kBrokenPipe, DIAG_READ_ERROR,
       DIAG_READ_ERROR, "####"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.set_std(platform::STD_INPUT, kStdinHandle, platform::FILE_KIND_PIPE);
    FakeHandle& pipe = files.handle(c.handle);
    pipe.type = platform::FILE_KIND_PIPE;
    // The error stands in the script twice, so that a second READ which asks the handle again
    // meets the same error and not an empty script.
    pipe.script = {{"OK"}, {"", c.error}, {"", c.error}};
    TestUnit unit(5, c.handle, platform::FILE_KIND_PIPE);
    std::vector<std::string> items;
    EXPECT_EQ(read(unit.get(), &items), c.first);
    EXPECT_EQ(items[0], c.answer);
    EXPECT_EQ(read(unit.get(), &items), c.second);
    EXPECT_EQ(items[0], "####");
    // The error is kept even in the cases where the statement took it for the end of the file.
    EXPECT_EQ(unit->connection.last_os_error, c.error);
  }
}

TEST(UnitsRecordsRead, AStreamCRUnitEndsItsRecordsAtCR) {
  ConsoleInput in({"OK\r\n", "NO\r\n"});
  in.unit->connection.set_record_type(STREAM_CR);
  std::vector<std::string> items;
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OK  ");
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  // The first record ended at its CR, so the LF behind it was left over and opens the second
  // record: LF, N, O and one blank.
  EXPECT_EQ(items[0], "\nNO ");
}

TEST(UnitsRecordsRead, AEditingOfShortAndLongRecordsAndItems) {
  struct Case {
    const char* what;
    std::string line;
    bool pad_on;
    uint64_t flags;
    std::size_t item;
    int condition;
    std::string stored;
  };
  const uint64_t pad_asked = kDialogueFlags;  // byte 2, bit 2 set
  // Bit 18 of the word is bit 2 of byte 2, since 2 * 8 + 2 = 18.
  const uint64_t pad_not_asked = kDialogueFlags & ~(1ull << 18);
  // The field of "ABCDEF" is "ABCD", from which a two-character item takes "CD". "OK" is padded to
  // "OK  ", so an item of one character gets the last blank. With padding off, the flag decides:
  // set, the READ fails and stores nothing; clear, the field shrinks to "OK" and the item gets K.
  const Case cases[] = {
      {"item shorter than the field: its rightmost characters", "ABCDEF", true, pad_asked, 2, 0, "CD"},
      {"item longer than the field: blanks after", "ABCDEF", true, pad_asked, 6, 0, "ABCD  "},
      {"short record padded", "OK", true, pad_asked, 1, 0, " "},
      {"short record without padding", "OK", false, pad_asked, 1, DIAG_TOO_MUCH_DATA, "#"},
      {"short record shortens the field", "OK", false, pad_not_asked, 1, 0, "K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleInput in({c.line + "\r\n"});
    in.unit->connection.set(UNIT_PAD_ON, c.pad_on);
    std::vector<std::string> items;
    EXPECT_EQ(read(in.unit.get(), &items, {c.item}, kFormatA4, c.flags), c.condition);
    EXPECT_EQ(items[0], c.stored);
  }
}

TEST(UnitsRecordsRead, PaddingIsCountedAndNeverMovesThePosition) {
  ConsoleInput in({"OK\r\n"});
  std::vector<std::string> items;
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  // The field wants four characters and the record has two. The two blanks are only counted, and
  // cur stops at the record's end instead of running past it into bytes that belong to no record.
  EXPECT_EQ(in.unit->record.pad_count, 2u);
  EXPECT_EQ(in.unit->record.cur, in.unit->record.record_limit);
}

TEST(UnitsRecordsRead, ReversionReadsOneRecordPerItemAndNoItemStillConsumesARecord) {
  ConsoleInput in({"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n"});
  std::vector<std::string> items;
  // With one field in the format, each item after the first starts it over on a new record.
  // "three" loses its last character to the width of 4.
  ASSERT_EQ(read(in.unit.get(), &items, {4, 4, 4}), 0);
  EXPECT_EQ(items, (std::vector<std::string>{"one ", "two ", "thre"}));
  ASSERT_EQ(read(in.unit.get(), &items, {}), 0);  // (A4) with no item skips "four"
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "five");
  EXPECT_EQ(in.console.read_requests.size(), 1u);
  // Five records were used up, the skipped one included, and the count starts at 1.
  EXPECT_EQ(in.unit->connection.next_record_number, 6u);
}

// Formats of more than one descriptor: their plans take the same A fields as
// a single descriptor, each descriptor with its own repeat count and width,
// and reversion reads the next record.
TEST(UnitsRecordsRead, TheInterpretersAFieldsAndReversion) {
  struct Case {
    const char* what;
    std::vector<uint32_t> format;
    std::vector<std::size_t> lengths;
    std::vector<std::string> stored;
    uint64_t records;  // read by the statement
  };
  // In the first case A4 reads ABCD and stores "CD", A takes its width from the item and reads
  // EFG, and the third item starts the format over on HIJKL. In the second, A2 reads AB and CD and
  // A3 reads EFG, so three items come from one record. The last has no item left for A and stops
  // there.
  const Case cases[] = {
      {"(A4, A)", {0x36, 0x00040151, 0x00010048, 0x37}, {2, 3, 4}, {"CD", "EFG", "HIJK"}, 2},
      {"(2A2, A3)", {0x36, 0x00020251, 0x00030151, 0x37}, {1, 3, 4}, {"B", "CD ", "EFG "}, 1},
      {"(A4, A) ends at the second descriptor", {0x36, 0x00040151, 0x00010048, 0x37}, {6}, {"ABCD  "}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleInput in({"ABCDEFG\r\nHIJKL\r\n"});
    std::vector<std::string> items;
    ASSERT_EQ(read(in.unit.get(), &items, c.lengths, c.format.data()), 0);
    EXPECT_EQ(items, c.stored);
    EXPECT_EQ(in.unit->connection.next_record_number, 1 + c.records);
  }
}

TEST(UnitsRecordsRead, AFormatWithoutDataEditDescriptorFailsWith105) {
  ConsoleInput in({"OK\r\n"});
  // The format has only its opening and closing words. Starting it over would never reach a field
  // for the item, so the statement has to fail instead of going round.
  const uint32_t empty_format[] = {0x36, 0x37};
  std::vector<std::string> items;
  EXPECT_EQ(read(in.unit.get(), &items, {4}, empty_format), DIAG_NO_DATA_EDIT);
}

TEST(UnitsRecordsRead, UnitsThatCannotTakeFormattedSequentialInput) {
  struct Case {
    void (*apply)(UnitConnection& c);
    int condition;
  };
  for (const Case& c : {Case{[](UnitConnection& u) { u.set(UNIT_FORMATTED, false); }, DIAG_UNFORMATTED},
                        Case{[](UnitConnection& u) { u.set_access(ACCESS_DIRECT); }, DIAG_DIRECT}}) {
    ConsoleInput in({"OK\r\n"});
    c.apply((*in.unit.get()).connection);
    std::vector<std::string> items;
    EXPECT_EQ(read(in.unit.get(), &items), c.condition);
    // The unit is refused before anything is read, so the typed line is still there for another
    // statement.
    EXPECT_TRUE(in.console.read_requests.empty());
  }
}

TEST(UnitsRecordsRead, TheRestOfARecordIsSkippedAndTypedAheadLinesComeInOrder) {
  // Both lines arrive with the first read. The first READ uses 4 of the 13 characters of its
  // record, and the second starts at the next line, not at " and more".
  ConsoleInput in({"OKAY and more\r\nNEXT\r\n"});
  std::vector<std::string> items;
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "OKAY");
  ASSERT_EQ(read(in.unit.get(), &items), 0);
  EXPECT_EQ(items[0], "NEXT");
  EXPECT_EQ(in.console.read_requests.size(), 1u);
}

}  // namespace
