// The direct write of a completed record against the general completion: the
// same unit, record and file states through both, compared in the result, the
// unit block, the record buffer, the file node, the platform calls and the
// last error, across record types, carriage controls, node states, waiting
// output, buffering, a file cut, the room behind the record and failed writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "units/formats/format.h"
#include "units/records/record_output.h"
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
  uint32_t last_error = 0;
  std::string block;
  std::string buffer;
  FileNode node{};
  std::vector<std::string> writes;
  std::vector<std::string> text_writes;
  int truncations = 0;
};

uintptr_t offset_in(const void* p, const void* base) {
  return p == nullptr ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
}

DirectRun run_case(FakeFiles& files, const DirectCase& c, bool direct, Handle handle) {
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
  run.result = direct ? complete_record(u) : complete_record_general(u);
  run.last_error = platform::files().get_last_error();
  // A buffer grown for the terminator has unset bytes beyond its old size.
  run.buffer.assign(u->record.buffer, capacity);
  run.node = node;
  run.node.pending_unit = nullptr;
  run.writes = fake.writes;
  run.text_writes = files.text_writes;
  run.truncations = fake.truncations;

  // The block with its pointers as offsets and without what differs between
  // the two runs by construction (the handle, the name, the node's address);
  // the buffer and format state are put back for the unit's own release.
  char* const base = u->record.buffer;
  for (char** p : {&u->record.cur, &u->record.pending_output, &u->record.record_limit, &u->record.record_start,
                   &u->record.record_high, &u->record.next_record}) {
    *p = reinterpret_cast<char*>(offset_in(*p, base));
  }
  FormatState* const format_state = u->connection.format_state;
  char* const name = u->connection.file_name;
  u->record.buffer = nullptr;
  u->connection.handle = 0;
  u->connection.file_name = nullptr;
  u->connection.format_state = nullptr;
  u->connection.file_node = reinterpret_cast<FileNode*>(offset_in(u->connection.file_node, &node));
  run.block.assign(reinterpret_cast<const char*>(u), sizeof *u);
  u->record.buffer = base;
  u->connection.format_state = format_state;
  u->connection.file_name = name;
  u->connection.file_node = nullptr;
  return run;
}

// Empty when both completions agree; otherwise what differs.
std::string compare(FakeFiles& files, const DirectCase& c) {
  const DirectRun general = run_case(files, c, false, kFileHandle);
  const DirectRun direct = run_case(files, c, true, kFileHandle + 1);
  if (general.result != direct.result) {
    return "result " + std::to_string(general.result) + " against " + std::to_string(direct.result);
  }
  if (general.last_error != direct.last_error) return "last error";
  if (general.buffer != direct.buffer) return "record buffer";
  if (general.block != direct.block) return "unit block";
  const FileNode& m = general.node;
  const FileNode& n = direct.node;
  if (m.marks.bits() != n.marks.bits()) {
    return "file node";
  }
  if (general.writes != direct.writes) return "writes";
  if (general.text_writes != direct.text_writes) return "text-mode writes";
  if (general.truncations != direct.truncations) return "truncations";
  return "";
}

TEST(UnitsRecordsDirectWrite, EveryStateGivesWhatTheGeneralCompletionGives) {
  FakeFiles files;
  const uint8_t types[] = {STREAM_CRLF, STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE};
  const uint8_t controls[] = {LIST, NONE, FIRST_CHARACTER};
  for (uint8_t type : types) {
    for (uint8_t control : controls) {
      for (NodeState node : {NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING}) {
        for (int flags = 0; flags < 16; ++flags) {
          for (Room room : {EARLY, ROOM_EXACT, ROOM_SHORT}) {
            for (Fault fault : {NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT}) {
              const DirectCase c{type,          control, node, (flags & 1) != 0, (flags & 2) != 0,
                                 (flags & 4) != 0, (flags & 8) != 0, room, fault};
              const std::string difference = compare(files, c);
              ASSERT_EQ(difference, "") << describe(c);
            }
          }
        }
      }
    }
  }
}

// The records of units 5 and 6 as the connection leaves them take the direct
// write: one write of the record and its terminator, nothing else.
TEST(UnitsRecordsDirectWrite, TheDialoguesRecordIsOneWrite) {
  FakeFiles files;
  const DirectCase c{STREAM_CRLF, LIST, CLEAN_NODE, false, false, false, false, EARLY, NO_FAULT};
  const DirectRun direct = run_case(files, c, true, kFileHandle);
  EXPECT_EQ(direct.result, 0);
  EXPECT_EQ(direct.writes, std::vector<std::string>{"record\r\n"});
}

}  // namespace
