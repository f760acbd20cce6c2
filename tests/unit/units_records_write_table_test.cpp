// The output statement over sweeps of units, files, formats and items: each
// sweep's cases summed up (units_statement_pin.h) against the digest pinned
// for it. The cases vary every condition of the unit, the file node, the
// platform and the statement that changes what a WRITE does, one at a time
// and together.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_output.h"
#include "units/records/record_io.h"
#include "units_item_list.h"
#include "units_statement_pin.h"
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
  riroze::StatementResult result{};
  std::vector<std::string> writes;
  std::vector<std::string> text_writes;
  std::string summary;
};

PlainRun run_case(FakeFiles& files, const PlainCase& c, Handle handle) {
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
  run.result = output_statement(u, c.flags, descriptor.data(), item_block, format.data());
  run.writes = fake.writes;
  run.text_writes = files.text_writes;
  run.summary = pin_statement(u, run.result, capacity, c.node == NO_NODE ? nullptr : &node);
  pin_field(&run.summary, "last-error", platform::files().get_last_error());
  pin_field(&run.summary, "writes", pin_list(fake.writes));
  pin_field(&run.summary, "text-writes", pin_list(files.text_writes));
  pin_field(&run.summary, "seeks", pin_numbers(fake.seeks));
  pin_field(&run.summary, "truncations", static_cast<uint64_t>(fake.truncations));
  u->connection.file_node = nullptr;
  if (u->connection.format_state != own_state) free_format_state(u->connection.format_state);
  u->connection.format_state = own_state;
  return run;
}

// Every unit-side condition, alone and with the others, across carriage
// controls, node states and write faults: one row for each record type.
TEST(UnitsRecordsWriteTable, EveryUnitStateGivesItsPinnedRecords) {
  const PinnedSweep kPinned[] = {
      {"STREAM_CRLF", 864, 0xc68cf1e724160013ull},
      {"STREAM_LF", 864, 0x6c9c4175e14cdf53ull},
      {"STREAM_CR", 864, 0xc6bef668d841a249ull},
      {"STREAM", 864, 0x4d30ab816527494full},
      {"FIXED", 864, 0xa81c0ff2d0bb039aull},
      {"VARIABLE", 864, 0x59d7a2705d5c61fbull},
  };
  FakeFiles files;
  const uint8_t types[] = {STREAM_CRLF, STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE};
  for (std::size_t t = 0; t < 6; ++t) {
    PinDigest digest;
    for (uint8_t control : {LIST, NONE, FIRST_CHARACTER}) {
      for (NodeState node : {NO_NODE, CLEAN_NODE, LINE_FEED_OWED, LINE_OPEN, OUTPUT_PENDING, INPUT_PENDING}) {
        for (int state = 0; state < 12; ++state) {
          for (Fault fault : {NO_FAULT, WRITE_FAILS, TEXT_WRITE_FAILS, NO_STANDARD_OUTPUT}) {
            PlainCase c;
            c.record_type = types[t];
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
            digest.add(describe(c) + "|" + run_case(files, c, kFileHandle).summary);
          }
        }
      }
    }
    expect_pinned(digest, kPinned[t]);
  }
}

// The statement side: formats, items, flags, the buffer's room, and the unit
// conditions that the sweep above leaves at the values of unit 6 as
// connected: one row for each format. (A unit not yet connected is not
// among them: its first statement connects it, which these units, named
// without the connection code, cannot be; the end-to-end dialogue tests
// start with such a statement.)
TEST(UnitsRecordsWriteTable, EveryStatementGivesItsPinnedRecords) {
  const PinnedSweep kPinned[] = {
      {"(A)", 1456, 0x8b56afadb4038369ull},
      {"(A) long", 1456, 0xd6cab6474b16e51dull},
      {"(2A)", 1456, 0x255d4e55c31168f1ull},
      {"(A3)", 1456, 0xdf0c9d7931e47c4dull},
      {"(A60)", 1456, 0x6757d98f21456c9full},
      {"(2A5)", 1456, 0x7e807c924791d2fdull},
      {"(A, A)", 1456, 0xae61b9a3d50479e1ull},
      {"(A) computed", 1456, 0xf300654d4e4b5531ull},
  };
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
    PinDigest digest;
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
            digest.add(describe(c) + "|" + run_case(files, c, kFileHandle).summary);
          }
        }
      }
    }
    expect_pinned(digest, kPinned[format]);
  }
}

// The records of the dialogue's statements, and of a few statements around
// them, in full: the one write of each record with its terminator, or the
// condition and what the unit kept.
TEST(UnitsRecordsWriteTable, TheDialoguesRecordsAndTheirNeighbours) {
  struct Row {
    const char* what;
    PlainCase c;
    int condition;
    std::vector<std::string> writes;
    std::vector<std::string> text_writes;
  };
  PlainCase none;
  none.items = {};
  PlainCase record;
  PlainCase two;
  two.items = {"ab", "cd"};
  two.format = 2;  // (2A): one record
  PlainCase reverted = two;
  reverted.format = 0;  // (A): a record for each item
  PlainCase wide;
  wide.format = 3;  // (A3)
  wide.items = {"record"};
  PlainCase lf;
  lf.record_type = STREAM_LF;
  PlainCase console;
  console.console = true;
  PlainCase fails;
  fails.fault = WRITE_FAILS;
  PlainCase first_character;
  first_character.carriage_control = FIRST_CHARACTER;
  PlainCase read_only;
  read_only.read_only = true;
  PlainCase other_item;
  other_item.unsupported_item = true;
  const Row rows[] = {
      {"no items", none, 0, {"\r\n"}, {}},
      {"one item", record, 0, {"record\r\n"}, {}},
      {"two items, one record", two, 0, {"abcd\r\n"}, {}},
      {"two items, reversion", reverted, 0, {"ab\r\n", "cd\r\n"}, {}},
      {"A3 cuts the item", wide, 0, {"rec\r\n"}, {}},
      {"STREAM_LF", lf, 0, {"record\n"}, {}},
      {"a console's text", console, 0, {}, {"record\r\n"}},
      {"the write fails", fails, 38, {}, {}},
      {"FIRST_CHARACTER output", first_character, 8, {}, {}},
      {"read-only", read_only, 47, {}, {}},
      {"an item of another kind", other_item, 8, {}, {}},
  };
  FakeFiles files;
  for (const Row& row : rows) {
    const PlainRun run = run_case(files, row.c, kFileHandle);
    EXPECT_EQ(run.result.condition, row.condition) << row.what;
    EXPECT_EQ(run.writes, row.writes) << row.what;
    EXPECT_EQ(run.text_writes, row.text_writes) << row.what;
  }
}

}  // namespace
