// The completion of a record over a sweep of unit, record and file states:
// record types, carriage controls, node states, waiting output, buffering, a
// file cut, the room behind the record and failed writes. Each record type's
// cases are summed up (units_statement_pin.h), with the platform calls,
// against the digest pinned for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "units/formats/format.h"
#include "units/records/record_output.h"
#include "units_statement_pin.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

enum NodeState { NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING };
enum Fault { NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT };
// Where the record ends: early in the buffer, with exactly the terminator's
// room behind it, or one byte short of that room.
enum Room { EARLY, ROOM_EXACT, ROOM_SHORT };

struct DirectCase {
  uint8_t record_type;
  uint8_t carriage_control;
  NodeState node;
  bool buffered;
  bool waiting;  // output of an earlier record waits in front of this one
  bool truncate;
  bool console;
  Room room;
  Fault fault;
};

std::string describe(const DirectCase& c) {
  return "type " + std::to_string(c.record_type) + " cc " + std::to_string(c.carriage_control) + " node " +
         std::to_string(c.node) + " buffered " + std::to_string(c.buffered) + " waiting " +
         std::to_string(c.waiting) + " truncate " + std::to_string(c.truncate) + " console " +
         std::to_string(c.console) + " room " + std::to_string(c.room) + " fault " + std::to_string(c.fault);
}

struct DirectRun {
  int result = 0;
  std::vector<std::string> writes;
  std::string summary;
};

DirectRun run_case(FakeFiles& files, const DirectCase& c, Handle handle) {
  files.clear_failures();
  files.text_writes.clear();
  FakeHandle& fake = files.handle(handle);
  fake = FakeHandle{};
  fake.type = platform::FILE_KIND_DISK;
  TestUnit unit(6, handle, platform::FILE_KIND_DISK);
  UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set_carriage_control(c.carriage_control);
  u->connection.set(riroze::UNIT_BUFFERED, c.buffered);
  u->connection.set(riroze::UNIT_TRUNCATE_AFTER_WRITE, c.truncate);
  u->connection.set(UNIT_CONSOLE_OUTPUT, c.console);
  FileNode node{};
  if (c.node != NO_NODE) {
    node.set(riroze::NODE_LINE_FEED_OWED, c.node == LINE_FEED_OWED);
    node.set(riroze::NODE_LINE_OPEN, c.node == LINE_OPEN);
    node.set(riroze::NODE_OUTPUT_PENDING, c.node == OUTPUT_PENDING);
    u->connection.file_node = &node;
  }
  const uint64_t capacity = u->record.buffer_capacity;
  std::memset(u->record.buffer, '#', capacity);

  const std::string text = "record";
  char* start = u->record.buffer;
  if (c.waiting) {
    std::memcpy(start, "waiting\n", 8);
    start += 8;
    u->record.pending_output = start;
    u->record.output_waiting = true;
  }
  if (c.room != EARLY) {
    const uint64_t behind = c.room == ROOM_EXACT ? 4 : 3;
    start = u->record.buffer + u->record.buffer_capacity - behind - text.size();
  }
  std::memcpy(start, text.data(), text.size());
  u->record.record_start = start;
  u->record.cur = start + text.size();
  u->record.record_high = u->record.cur;
  // Near the buffer's end the record fills its area exactly: a FIXED record
  // goes out up to its limit, which must stay inside the buffer.
  u->record.record_limit = c.room == EARLY ? start + u->record.area_length - 1 : u->record.cur;

  if (c.fault == WRITE_FAILS) files.fail_call(FakeCall::write_file, 1, platform::err::kDiskFull);
  if (c.fault == TEXT_WRITE_FAILS) files.fail_call(FakeCall::write_console, 1, platform::err::kDiskFull);
  if (c.fault == NO_STANDARD_OUTPUT) {
    files.fail_call(FakeCall::write_file, 1, platform::err::kInvalidHandleError);
    files.fail_call(FakeCall::write_console, 1, platform::err::kInvalidHandleError);
  }
  platform::files().set_last_error(0);

  DirectRun run;
  run.result = complete_record(u);
  run.writes = fake.writes;
  riroze::StatementResult result{run.result, 0, nullptr, CHECK_NONE};
  run.summary = pin_statement(u, result, capacity, c.node == NO_NODE ? nullptr : &node);
  pin_field(&run.summary, "last-error", platform::files().get_last_error());
  pin_field(&run.summary, "writes", pin_list(fake.writes));
  pin_field(&run.summary, "text-writes", pin_list(files.text_writes));
  pin_field(&run.summary, "truncations", static_cast<uint64_t>(fake.truncations));
  u->connection.file_node = nullptr;
  return run;
}

TEST(UnitsRecordsCompletion, EveryStateGivesItsPinnedRecord) {
  const PinnedSweep kPinned[] = {
      {"STREAM_CRLF", 2880, 0x7fe6e595dbd7f857ull},
      {"STREAM_LF", 2880, 0xea1efeb884cc0821ull},
      {"STREAM_CR", 2880, 0x9065f42ecea1661dull},
      {"STREAM", 2880, 0x169f5ff41efceaa7ull},
      {"FIXED", 2880, 0x9563578dfefa6b41ull},
      {"VARIABLE", 2880, 0x1bf13c173754ceffull},
  };
  FakeFiles files;
  const uint8_t types[] = {STREAM_CRLF, STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE};
  const uint8_t controls[] = {LIST, NONE, FIRST_CHARACTER};
  for (std::size_t t = 0; t < 6; ++t) {
    const uint8_t type = types[t];
    PinDigest digest;
    for (uint8_t control : controls) {
      for (NodeState node : {NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING}) {
        for (int flags = 0; flags < 16; ++flags) {
          for (Room room : {EARLY, ROOM_EXACT, ROOM_SHORT}) {
            for (Fault fault : {NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT}) {
              const DirectCase c{type,          control, node, (flags & 1) != 0, (flags & 2) != 0,
                                 (flags & 4) != 0, (flags & 8) != 0, room, fault};
              digest.add(describe(c) + "|" + run_case(files, c, kFileHandle).summary);
            }
          }
        }
      }
    }
    expect_pinned(digest, kPinned[t]);
  }
}

// The records of units 5 and 6 as the connection leaves them are one write
// of the record and its terminator, nothing else.
TEST(UnitsRecordsCompletion, TheDialoguesRecordIsOneWrite) {
  FakeFiles files;
  const DirectCase c{STREAM_CRLF, LIST, CLEAN_NODE, false, false, false, false, EARLY, NO_FAULT};
  const DirectRun direct = run_case(files, c, kFileHandle);
  EXPECT_EQ(direct.result, 0);
  EXPECT_EQ(direct.writes, std::vector<std::string>{"record\r\n"});
}

}  // namespace
