// A full disk meeting formatted record output, over the fake file API in the
// Windows way (WriteFile takes the bytes that fit, then fails with 112): a
// disk file that took part of a write is cut back to where the write began,
// the error reported is the write's own, a pipe keeps what it took, and a
// buffered unit does not write the lost output again when it is flushed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

const uint32_t kFormatA[] = {0x36, 0x00010048, 0x37};

// One WRITE of one item under (A).
int write(UnitBlock* unit, const std::string& item) {
  const uint64_t block[] = {item.size(), reinterpret_cast<uint64_t>(item.data())};
  const uint8_t descriptor[] = {0x38, 0x04, 0x01, 0x00};
  return output_statement(unit, kDialogueFlags, descriptor, block, kFormatA).condition;
}

// Writes numbered 20-byte records (with their CR LF) until one fails;
// returns the bytes of the records that succeeded.
std::string write_until_failure(UnitBlock* unit, int* condition) {
  std::string written;
  for (int n = 0; n < 10000; ++n) {
    char item[32];
    std::snprintf(item, sizeof item, "record %011d", n);
    *condition = write(unit, item);
    if (*condition != 0) return written;
    written += std::string(item) + "\r\n";
  }
  ADD_FAILURE() << "the disk never filled";
  return written;
}

TEST(UnitsRecordsFullDisk, ARecordTheDiskTakesInPartIsCutBackAndTheWritesErrorIsReported) {
  struct Case {
    const char* what;
    uint64_t block_size;  // 0: the default, one platform write per record
    FakeCall failing_cleanup;
    uint32_t cleanup_error;
    bool cut;  // the file ends where the record began
  };
  const Case cases[] = {
      {"one write per record", 0, FakeCall::KIND_COUNT, 0, true},
      // The record's first pieces went out in writes of their own.
      {"record split at a 6-byte block size", 6, FakeCall::KIND_COUNT, 0, true},
      // A disk device cannot be cut: it keeps the bytes and its position.
      {"the cut fails", 0, FakeCall::set_end_of_file, platform::err::kInvalidParameter, false},
      {"the move back fails", 0, FakeCall::set_file_pointer, platform::err::kNegativeSeek, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFiles files;
    files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
    FakeHandle& file = files.handle(kFileHandle);
    file.type = platform::FILE_KIND_DISK;
    file.disk_space = 1010;  // 50 records and half of the 51st
    TestUnit unit(6, kFileHandle, platform::FILE_KIND_DISK);
    unit->connection.device_code = kDeviceOrdinaryFile;
    unit->connection.block_size = c.block_size;
    if (c.failing_cleanup != FakeCall::KIND_COUNT) {
      files.fail_call(c.failing_cleanup, 1, c.cleanup_error, /*persist=*/true);
    }

    int condition = 0;
    const std::string whole = write_until_failure(unit.get(), &condition);
    EXPECT_EQ(condition, DIAG_WRITE_ERROR);
    EXPECT_EQ(unit->connection.last_os_error, platform::err::kDiskFull);
    EXPECT_EQ(whole.size(), 1000u);
    if (c.cut) {
      EXPECT_EQ(file.content, whole);
      EXPECT_EQ(file.position, 1000);
      EXPECT_EQ(unit->connection.bytes_written, 1000u);
    } else {
      EXPECT_EQ(file.content.substr(0, 1000), whole);
      EXPECT_EQ(file.content.size(), 1010u);
      EXPECT_EQ(file.position, 1010);
    }
  }
}

TEST(UnitsRecordsFullDisk, APipeKeepsWhatItTook) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_PIPE);
  TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_PIPE);
  files.handle(kStdoutHandle).max_write = 3;
  // The third piece of the record fails: 6 bytes went out before it.
  files.fail_call(FakeCall::write_file, 3, platform::err::kPipeNoData);
  EXPECT_EQ(write(unit.get(), "abcdefgh"), DIAG_WRITE_ERROR);
  EXPECT_EQ(unit->connection.last_os_error, platform::err::kPipeNoData);
  EXPECT_EQ(files.written(kStdoutHandle), "abcdef");
  EXPECT_EQ(files.calls(FakeCall::set_file_pointer), 0);
  EXPECT_EQ(files.calls(FakeCall::set_end_of_file), 0);
}

TEST(UnitsRecordsFullDisk, ABufferedUnitLosesTheRefusedBufferOnceAndItsFlushWritesNothing) {
  FakeFiles files;
  files.set_std(platform::STD_OUTPUT, kStdoutHandle, platform::FILE_KIND_CHAR);
  FakeHandle& file = files.handle(kFileHandle);
  file.type = platform::FILE_KIND_DISK;
  TestUnit unit(6, kFileHandle, platform::FILE_KIND_DISK);
  unit->connection.set(riroze::UNIT_BUFFERED, true);
  unit->connection.device_code = kDeviceOrdinaryFile;

  // The first buffer goes out whole; the second meets the full disk part-way.
  int condition = 0;
  std::string first_buffer;
  while (file.writes.empty()) {
    ASSERT_EQ(write(unit.get(), "a record of the first buffer"), 0);
    first_buffer += "a record of the first buffer\r\n";
  }
  ASSERT_EQ(file.content, first_buffer);
  file.disk_space = static_cast<int64_t>(first_buffer.size()) + 100;
  (void)write_until_failure(unit.get(), &condition);
  EXPECT_EQ(condition, DIAG_WRITE_ERROR);
  EXPECT_EQ(unit->connection.last_os_error, platform::err::kDiskFull);
  EXPECT_EQ(file.content, first_buffer);  // the refused write is undone whole
  EXPECT_FALSE(unit->record.output_waiting);
  EXPECT_EQ(unit->record.pending_output, nullptr);

  // What the close at exit does first: nothing is left to write.
  const int writes_before = files.calls(FakeCall::write_file);
  EXPECT_EQ(write_bytes(unit.get(), nullptr, 0), 1);
  EXPECT_EQ(files.calls(FakeCall::write_file), writes_before);
  EXPECT_EQ(file.content, first_buffer);
}

}  // namespace
