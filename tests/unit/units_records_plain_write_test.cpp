// The plain-write lane of the output statement against the general output
// statement: the same unit, file, format and items through both, compared in
// the result, the unit block, the record buffer, the format state, the file
// node, the platform calls and the last error. The cases vary every condition
// the lane tests, one at a time and together, so that a condition the lane
// forgot, or a state it leaves differently, shows as a difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/plain_write.h"
#include "units/records/record_io.h"
#include "units_statement_image.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

enum NodeState { NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING, INPUT_PENDING };
enum Fault { NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT };

// Formats: (A), (A) as a long entry, (2A), (A3), (A60), (2A5), (A, A) which
// is not of the shape, and (A) whose long entry holds computed values.
const std::vector<std::vector<uint32_t>> kFormats = {
    {0x00000036, 0x00010048, 0x00000037},
    {0x00000036, 0x00000013, 1, 0, 0x00000037},
    {0x00000036, 0x00020048, 0x00000037},
    {0x00000036, 0x00030151, 0x00000037},
    {0x00000036, 0x003C0151, 0x00000037},
    {0x00000036, 0x00050251, 0x00000037},
    {0x00000036, 0x00010048, 0x00010048, 0x00000037},
    {0x00000036, 0x00000113, 1, 0, 0x00000037},
};

struct PlainCase {
  uint8_t record_type = STREAM_CRLF;
  uint8_t carriage_control = LIST;
  NodeState node = NO_NODE;
  bool opened = true, read_only = false, unformatted = false, direct = false;
  bool buffered = false, truncate = false, read_ahead = false, waiting = false;
  bool console = false;
  bool no_format_state = false;
  bool stale_format_state = false;  // the state holds garbage from before
  uint64_t area_length = 134;
  bool tight_buffer = false;       // the buffer holds the area and three bytes, less:
  uint64_t capacity_short_by = 0;
  std::size_t format = 0;          // index into kFormats
  std::vector<std::string> items = {"record"};
  bool unsupported_item = false;   // the last item is of a kind not transferred
  bool no_item_block = false;
  uint64_t flags = kDialogueFlags;
  Fault fault = NO_FAULT;
};

std::string describe(const PlainCase& c) {
  std::string items;
  for (const std::string& item : c.items) items += "[" + std::to_string(item.size()) + "]";
  return "type " + std::to_string(c.record_type) + " cc " + std::to_string(c.carriage_control) + " node " +
         std::to_string(c.node) + " opened " + std::to_string(c.opened) + " ro " + std::to_string(c.read_only) +
         " unf " + std::to_string(c.unformatted) + " direct " + std::to_string(c.direct) + " buffered " +
         std::to_string(c.buffered) + " truncate " + std::to_string(c.truncate) + " read-ahead " +
         std::to_string(c.read_ahead) + " waiting " + std::to_string(c.waiting) + " console " +
         std::to_string(c.console) + " no-state " + std::to_string(c.no_format_state) + " area " +
         std::to_string(c.area_length) + " tight " + std::to_string(c.tight_buffer) + " short " + std::to_string(c.capacity_short_by) + " format " +
         std::to_string(c.format) + " items " + items + " unsupported " + std::to_string(c.unsupported_item) +
         " no-block " + std::to_string(c.no_item_block) + " flags " + std::to_string(c.flags) + " fault " +
         std::to_string(c.fault);
}

struct PlainRun {
  bool plain = false;
  StatementImage image;
  std::vector<std::string> writes;
  std::vector<std::string> text_writes;
  std::vector<int64_t> seeks;
  int truncations = 0;
};

PlainRun run_case(FakeFiles& files, const PlainCase& c, bool with_lane, Handle handle) {
  files.clear_failures();
  files.text_writes.clear();
  FakeHandle& fake = files.handle(handle);
  fake = FakeHandle{};
  fake.type = platform::FILE_KIND_DISK;
  fake.content = "0123456789abcdef";
  TestUnit unit(6, handle, platform::FILE_KIND_DISK);
  UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set_carriage_control(c.carriage_control);
  u->connection.set(riroze::UNIT_OPENED, c.opened);
  u->connection.set(riroze::UNIT_READ_ONLY, c.read_only);
  u->connection.set(riroze::UNIT_FORMATTED, !c.unformatted);
  if (c.direct) u->connection.set_access(riroze::ACCESS_DIRECT);
  u->connection.set(riroze::UNIT_BUFFERED, c.buffered);
  u->connection.set(riroze::UNIT_TRUNCATE_AFTER_WRITE, c.truncate);
  u->connection.set(UNIT_CONSOLE_OUTPUT, c.console);
  u->connection.set(UNIT_SEEKABLE, true);
  u->record.area_length = c.area_length;
  u->record.record_limit = u->record.buffer + c.area_length;
  if (c.tight_buffer && c.area_length + 3 - c.capacity_short_by < u->record.buffer_capacity) {
    u->record.buffer_capacity = c.area_length + 3 - c.capacity_short_by;
  }
  FormatState* const own_state = u->connection.format_state;
  if (c.no_format_state) u->connection.format_state = nullptr;
  if (c.stale_format_state) std::memset(own_state, 0xA5, sizeof *own_state);
  FileNode node{};
  if (c.node != NO_NODE) {
    node.set(riroze::NODE_LINE_FEED_OWED, c.node == LINE_FEED_OWED);
    node.set(riroze::NODE_LINE_OPEN, c.node == LINE_OPEN);
    node.set(riroze::NODE_OUTPUT_PENDING, c.node == OUTPUT_PENDING);
    node.set(riroze::NODE_INPUT_PENDING, c.node == INPUT_PENDING);
    node.pending_unit = c.node == OUTPUT_PENDING ? u : nullptr;
    u->connection.file_node = &node;
  }
  const uint64_t capacity = u->record.buffer_capacity;
  std::memset(u->record.buffer, '#', capacity);
  if (c.node == OUTPUT_PENDING) {
    std::memcpy(u->record.buffer, "open ", 5);
    u->record.record_start = u->record.buffer;
    u->record.cur = u->record.record_high = u->record.buffer + 5;
  }
  if (c.read_ahead) {
    std::memcpy(u->record.buffer, "ahead\n", 6);
    u->record.next_record = u->record.buffer;
    u->record.unread_count = 6;
    u->record.read_ahead_present = true;
  }
  if (c.waiting) {
    std::memcpy(u->record.buffer, "waiting\n", 8);
    u->record.pending_output = u->record.buffer + 8;
    u->record.output_waiting = true;
  }

  std::vector<std::string> items = c.items;
  const ItemList list(items, c.unsupported_item);
  const std::vector<uint8_t>& descriptor = list.descriptor;
  const uint64_t* item_block = c.no_item_block ? nullptr : list.words.data();
  const std::vector<uint32_t>& format = kFormats[c.format];

  if (c.fault == WRITE_FAILS) files.fail_call(FakeCall::write_file, 1, platform::err::kDiskFull);
  if (c.fault == TEXT_WRITE_FAILS) files.fail_call(FakeCall::write_console, 1, platform::err::kDiskFull);
  if (c.fault == NO_STANDARD_OUTPUT) {
    files.fail_call(FakeCall::write_file, 1, platform::err::kInvalidHandleError);
    files.fail_call(FakeCall::write_console, 1, platform::err::kInvalidHandleError);
  }
  platform::files().set_last_error(0);

  PlainRun run;
  PlainPlan plan;
  run.plain = plain_write_of(u, c.flags, descriptor.data(), item_block, format.data(), &plan);
  const StatementResult result = with_lane
                                     ? output_statement(u, c.flags, descriptor.data(), item_block, format.data())
                                     : output_statement_general(u, c.flags, descriptor.data(), item_block, format.data());
  run.image = take_image(u, result, capacity, node, format.data(), own_state);
  run.writes = fake.writes;
  run.text_writes = files.text_writes;
  run.seeks = fake.seeks;
  run.truncations = fake.truncations;
  return run;
}

// Empty when two runs agree; otherwise what differs (the format state's
// contents only when asked for: see image_difference).
std::string differences(const PlainRun& general, const PlainRun& lane, bool with_format_state) {
  const std::string image = image_difference(general.image, lane.image, with_format_state);
  if (!image.empty()) return image;
  if (general.writes != lane.writes) return "writes";
  if (general.text_writes != lane.text_writes) return "text-mode writes";
  if (general.seeks != lane.seeks) return "seeks";
  if (general.truncations != lane.truncations) return "truncations";
  return "";
}

// The lane against the general statement on the same case.
std::string compare(FakeFiles& files, const PlainCase& c, bool* plain) {
  const PlainRun general = run_case(files, c, false, kFileHandle);
  const PlainRun lane = run_case(files, c, true, kFileHandle + 1);
  *plain = lane.plain;
  return differences(general, lane, false);
}

// Every unit-side condition, alone and with the others, across record types,
// carriage controls, node states and write faults.
TEST(UnitsRecordsPlainWrite, EveryUnitStateGivesWhatTheGeneralStatementGives) {
  FakeFiles files;
  int plain_cases = 0;
  for (uint8_t type : {STREAM_CRLF, STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE}) {
    for (uint8_t control : {LIST, NONE, FIRST_CHARACTER}) {
      for (NodeState node : {NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING, INPUT_PENDING}) {
        for (int state = 0; state < 12; ++state) {
          for (Fault fault : {NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT}) {
            PlainCase c;
            c.record_type = type;
            c.carriage_control = control;
            c.node = node;
            c.fault = fault;
            c.console = fault == TEXT_WRITE_FAILS || (state & 1) != 0;
            switch (state / 2) {
              case 1: c.buffered = true; break;
              case 2: c.truncate = true; break;
              case 3: c.read_ahead = true; break;
              case 4: c.waiting = true; break;
              case 5: c.read_only = true; break;
              default: break;
            }
            bool plain = false;
            ASSERT_EQ(compare(files, c, &plain), "") << describe(c);
            plain_cases += plain ? 1 : 0;
          }
        }
      }
    }
  }
  // The table reaches the lane, not only the general statement.
  EXPECT_GT(plain_cases, 0);
}

// The statement side: formats, items, flags, the buffer's room, and the unit
// conditions that the table above leaves at their plain values. (A unit not
// yet connected is not among them: its first statement connects it, which
// these units, named without the connection code, cannot be; the end-to-end
// dialogue tests start with such a statement.)
TEST(UnitsRecordsPlainWrite, EveryStatementGivesWhatTheGeneralStatementGives) {
  FakeFiles files;
  const std::vector<std::vector<std::string>> item_lists = {
      {}, {"r"}, {"record"}, {"ab", "cd"}, {"ab", "cd", "ef"}, {std::string(133, 'x')}, {std::string(134, 'x')},
      {"line\nfeed"}};
  const auto bit = [](StatementFlag flag) { return uint64_t{1} << flag; };
  const uint64_t flag_words[] = {kDialogueFlags,
                                 0,
                                 bit(FLAG_RUN_TIME_FORMAT),
                                 bit(FLAG_ADVANCE_SPECIFIER),
                                 bit(FLAG_KEYWORD_LIST) | bit(FLAG_EXTENSION_BYTE),
                                 bit(FLAG_KEYWORD_LIST),
                                 bit(FLAG_ERROR_HANDLER)};
  for (std::size_t format = 0; format < kFormats.size(); ++format) {
    for (const std::vector<std::string>& items : item_lists) {
      for (int variant = 0; variant < 13; ++variant) {
        for (bool console : {false, true}) {
          PlainCase c;
          c.format = format;
          c.items = items;
          c.console = console;
          switch (variant) {
            case 1: c.unsupported_item = !items.empty(); break;
            case 2: c.no_item_block = true; break;
            case 3: c.read_only = true; break;
            case 4: c.unformatted = true; break;
            case 5: c.direct = true; break;
            case 6: c.no_format_state = true; break;
            case 7: c.tight_buffer = true; c.capacity_short_by = 1; break;
            case 8: c.area_length = 1; break;
            case 9: c.area_length = 0; break;
            case 10: c.tight_buffer = true; break;
            case 11: c.fault = WRITE_FAILS; break;
            case 12: c.area_length = 8; break;
            default: break;
          }
          for (uint64_t flags : flag_words) {
            c.flags = flags;
            bool plain = false;
            ASSERT_EQ(compare(files, c, &plain), "") << describe(c);
          }
        }
      }
    }
  }
}

// What an earlier statement left in the format state, or garbage, changes
// nothing in the general statement, the format state after it included: the
// state a plain write leaves unwritten is never read.
TEST(UnitsRecordsPlainWrite, AStaleFormatStateChangesNothing) {
  FakeFiles files;
  const std::vector<std::vector<std::string>> item_lists = {{}, {"record"}, {"ab", "cd", "ef"}};
  for (std::size_t format = 0; format < kFormats.size(); ++format) {
    for (const std::vector<std::string>& items : item_lists) {
      for (uint8_t type : {STREAM_CRLF, FIXED}) {
        PlainCase c;
        c.format = format;
        c.items = items;
        c.record_type = type;
        const PlainRun fresh = run_case(files, c, false, kFileHandle);
        c.stale_format_state = true;
        const PlainRun stale = run_case(files, c, false, kFileHandle + 1);
        ASSERT_EQ(differences(fresh, stale, true), "") << describe(c);
      }
    }
  }
}

// The dialogue's statements are plain writes, and each is one write of the
// record with its terminator.
TEST(UnitsRecordsPlainWrite, TheDialoguesWritesTakeTheLane) {
  FakeFiles files;
  for (const std::vector<std::string>& items : {std::vector<std::string>{}, std::vector<std::string>{"record"}}) {
    PlainCase c;
    c.items = items;
    const PlainRun lane = run_case(files, c, true, kFileHandle);
    EXPECT_TRUE(lane.plain);
    EXPECT_EQ(lane.image.result.condition, 0);
    EXPECT_EQ(lane.writes, std::vector<std::string>{(items.empty() ? std::string() : items[0]) + "\r\n"});
  }
}

}  // namespace
