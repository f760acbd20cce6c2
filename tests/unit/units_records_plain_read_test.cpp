// The plain-read lane of the input statement against the general input
// statement: the same unit, input, format and items through both, compared
// in the result, the items, the unit block, the record buffer, the format
// state, the file node and the platform calls. The cases vary every
// condition the lane tests, and the inputs and fields that make a record's
// read or an edit fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/plain_read.h"
#include "units/records/record_io.h"
#include "units_statement_image.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// The first three sources read through the standard input handle and differ in its type: character
// device, pipe or disk. FILE_ON_DISK has the same type as DISK_STDIN but uses another handle, so
// the pair shows whether the handle itself matters.
enum Source { CONSOLE, PIPE, DISK_STDIN, FILE_ON_DISK };
// NO_NODE attaches no file node to the unit. CLEAN_NODE attaches one with both flags clear, and
// the last two set one flag each.
enum NodeState { NO_NODE, CLEAN_NODE, INPUT_PENDING, LINE_FEED_OWED };

// Formats: (A), (A) as a long entry, (2A), (A2), (A6), (2A3), (A, A) which is
// not of the shape, and (A) whose long entry holds computed values.
const std::vector<std::vector<uint32_t>> kFormats = {
    {0x00000036, 0x00010048, 0x00000037},
    {0x00000036, 0x00000013, 1, 0, 0x00000037},
    {0x00000036, 0x00020048, 0x00000037},
    {0x00000036, 0x00020151, 0x00000037},
    {0x00000036, 0x00060151, 0x00000037},
    {0x00000036, 0x00030251, 0x00000037},
    {0x00000036, 0x00010048, 0x00010048, 0x00000037},
    {0x00000036, 0x00000113, 1, 0, 0x00000037},
};

// The defaults describe the dialogue's read: "OK" from a console into one item of 4 characters
// under (A). A test changes only the fields it varies, so a failing case differs from a working
// read in few places.
struct ReadCase {
  Source source = CONSOLE;
  std::string input = "OK\r\n";
  bool read_fails = false;
  uint8_t record_type = STREAM_CRLF;
  NodeState node = NO_NODE;
  bool opened = true, unformatted = false, direct = false, pad_on = true;
  bool no_format_state = false;
  bool stale_format_state = false;  // the state holds garbage from before
  bool read_ahead = false;  // a whole record waits from an earlier read
  // An index into kFormats.
  std::size_t format = 0;
  std::vector<std::size_t> items = {4};  // their lengths
  bool unsupported_item = false;
  bool no_item_block = false;
  uint64_t flags = kDialogueFlags;
};

// Enumerators and the record type are printed as numbers: source 2 is DISK_STDIN and node 3 is
// LINE_FEED_OWED.
std::string describe(const ReadCase& c) {
  std::string items;
  for (std::size_t n : c.items) items += "[" + std::to_string(n) + "]";
  return "source " + std::to_string(c.source) + " input '" + c.input + "' fails " + std::to_string(c.read_fails) +
         " type " + std::to_string(c.record_type) + " node " + std::to_string(c.node) + " opened " +
         std::to_string(c.opened) + " unf " + std::to_string(c.unformatted) + " direct " +
         std::to_string(c.direct) + " pad " + std::to_string(c.pad_on) + " no-state " +
         std::to_string(c.no_format_state) + " read-ahead " + std::to_string(c.read_ahead) + " format " +
         std::to_string(c.format) + " items " + items + " unsupported " + std::to_string(c.unsupported_item) +
         " no-block " + std::to_string(c.no_item_block) + " flags " + std::to_string(c.flags);
}

// Holds copies of all that is compared, because the next run resets the fake handle and the unit
// is gone when run_case returns.
struct ReadRun {
  // The answer of plain_read_of for the case, recorded whichever statement is then run.
  bool plain = false;
  StatementImage image;
  std::vector<std::string> items;
  std::vector<uint32_t> read_requests;
  std::vector<int64_t> seeks;
  std::vector<std::string> writes;
  int64_t position = 0;
};

// Sets up the unit, handle and items afresh from the case, so two calls with the same case start
// alike; with_lane only chooses which statement is called.
ReadRun run_case(FakeFiles& files, const ReadCase& c, bool with_lane) {
  // The file API is shared by all cases of a test, and a failure injected for an earlier one must
  // not hit this run.
  files.clear_failures();
  const bool on_stdin = c.source == CONSOLE || c.source == DISK_STDIN || c.source == PIPE;
  const Handle handle = on_stdin ? kStdinHandle : kFileHandle;
  const platform::FileType type = c.source == CONSOLE ? platform::FILE_KIND_CHAR
                                  : c.source == PIPE  ? platform::FILE_KIND_PIPE
                                                      : platform::FILE_KIND_DISK;
  FakeHandle& fake = files.handle(handle);
  // Clears the content, the position, the script and the recorded calls of the previous run.
  fake = FakeHandle{};
  fake.type = type;
  if (type == platform::FILE_KIND_DISK) {
    fake.content = c.input;
  } else {
    // One scripted step holds the whole input; after it, reads return 0 bytes, which stands for
    // the end of the input.
    fake.script.push_back(ReadStep{c.input});
  }
  TestUnit unit(5, handle, type);
  UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set(riroze::UNIT_OPENED, c.opened);
  u->connection.set(riroze::UNIT_FORMATTED, !c.unformatted);
  if (c.direct) u->connection.set_access(riroze::ACCESS_DIRECT);
  u->connection.set(UNIT_PAD_ON, c.pad_on);
  // Kept apart from the connection, whose pointer may be cleared on the next line, so that the
  // state can still be filled with garbage and captured in the image.
  FormatState* const own_state = u->connection.format_state;
  if (c.no_format_state) u->connection.format_state = nullptr;
  if (c.stale_format_state) std::memset(own_state, 0xA5, sizeof *own_state);
  FileNode node{};
  if (c.node != NO_NODE) {
    node.set(riroze::NODE_INPUT_PENDING, c.node == INPUT_PENDING);
    node.set(riroze::NODE_LINE_FEED_OWED, c.node == LINE_FEED_OWED);
    u->connection.file_node = &node;
  }
  const uint64_t capacity = u->record.buffer_capacity;
  // A known fill gives both runs the same bytes wherever nothing is written, so a stray or missing
  // write shows up as a difference.
  std::memset(u->record.buffer, '#', capacity);
  // The current record is "ab", from offset 0 to the limit at 2. With read_ahead the next record
  // starts at offset 4, behind the CR LF, and the 4 unread bytes are "cd" and its CR LF. A pending
  // input gets the current record only.
  if (c.read_ahead || c.node == INPUT_PENDING) {
    std::memcpy(u->record.buffer, "ab\r\ncd\r\n", 8);
    u->record.cur = u->record.record_start = u->record.buffer;
    u->record.record_limit = u->record.buffer + 2;
    if (c.read_ahead) {
      u->record.next_record = u->record.buffer + 4;
      u->record.unread_count = 4;
      u->record.read_ahead_present = true;
    }
  }

  // The statement stores into these strings, so they must stay in place until they are copied into
  // the run. The question marks show which characters it left alone.
  std::vector<std::string> items;
  for (std::size_t n : c.items) items.push_back(std::string(n, '?'));
  const ItemList list(items, c.unsupported_item);
  const std::vector<uint8_t>& descriptor = list.descriptor;
  const uint64_t* item_block = c.no_item_block ? nullptr : list.words.data();
  const std::vector<uint32_t>& format = kFormats[c.format];
  // Only the first read fails; a further read would be answered normally.
  if (c.read_fails) files.fail_call(FakeCall::read_file, 1, platform::err::kReadFault);
  // Both runs start from the same last error, whatever the previous run left.
  platform::files().set_last_error(0);

  ReadRun run;
  PlainPlan plan;
  // Asked before the statement changes the unit, and in both runs, so that the two differ in
  // nothing but the statement called.
  run.plain = plain_read_of(u, c.flags, descriptor.data(), item_block, format.data(), &plan);
  const StatementResult result = with_lane
                                     ? input_statement(u, c.flags, descriptor.data(), item_block, format.data())
                                     : input_statement_general(u, c.flags, descriptor.data(), item_block, format.data());
  run.image = take_image(u, result, capacity, node, format.data(), own_state);
  run.items = items;
  run.read_requests = fake.read_requests;
  run.seeks = fake.seeks;
  run.writes = fake.writes;
  run.position = fake.position;
  return run;
}

// Empty when two runs agree; otherwise what differs (the format state's
// contents only when asked for: see image_difference).
std::string differences(const ReadRun& general, const ReadRun& lane, bool with_format_state) {
  // Only the first difference found is named, with the image ahead of the items and the platform
  // calls.
  const std::string image = image_difference(general.image, lane.image, with_format_state);
  if (!image.empty()) return image;
  if (general.items != lane.items) return "items";
  if (general.read_requests != lane.read_requests) return "reads";
  if (general.seeks != lane.seeks) return "seeks";
  if (general.writes != lane.writes) return "writes";
  if (general.position != lane.position) return "file position";
  return "";
}

// The lane against the general statement on the same case.
std::string compare(FakeFiles& files, const ReadCase& c, bool* plain) {
  const ReadRun general = run_case(files, c, false);
  const ReadRun lane = run_case(files, c, true);
  *plain = lane.plain;
  // The format state's contents are left out because a plain read does not write all of them;
  // AStaleFormatStateChangesNothing shows that the general statement does not depend on what is
  // left there.
  return differences(general, lane, false);
}

// The unit side and the input, across sources, record types and node states.
TEST(UnitsRecordsPlainRead, EveryUnitStateAndInputGivesWhatTheGeneralStatementGives) {
  FakeFiles files;
  // Against the item of 4 characters these give a short record ended by CR LF, by LF alone or by
  // nothing, no input at all, a record that starts with byte 0x1A, one too long for the item with
  // another behind it, and an empty one.
  const std::string inputs[] = {"OK\r\n", "OK\n", "OK", "", "\x1a\r\n", "a longer line\r\nnext\r\n", "\r\n"};
  int plain_cases = 0;
  for (Source source : {CONSOLE, PIPE, DISK_STDIN, FILE_ON_DISK}) {
    for (const std::string& input : inputs) {
      for (uint8_t type : {STREAM_CRLF, STREAM_LF, STREAM_CR}) {
        for (NodeState node : {NO_NODE, CLEAN_NODE, INPUT_PENDING, LINE_FEED_OWED}) {
          // State 0 is the unchanged case, and the others each upset one condition. The loops make
          // 4 * 7 * 3 * 4 * 8 = 2688 cases, each run twice.
          for (int state = 0; state < 8; ++state) {
            ReadCase c;
            c.source = source;
            c.input = input;
            c.record_type = type;
            c.node = node;
            switch (state) {
              case 1: c.read_fails = true; break;
              case 2: c.read_ahead = true; break;
              case 3: c.unformatted = true; break;
              case 4: c.direct = true; break;
              case 5: c.no_format_state = true; break;
              case 6: c.pad_on = false; break;
              // Padding is off on the unit while the statement's own flag word has its padding bit
              // set, so the two sources of that setting are seen together.
              case 7: c.pad_on = false; c.flags |= uint64_t{1} << FLAG_PAD_SHORT_RECORDS; break;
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
  // Without this the test could pass with plain_read_of refusing every case, and the comparisons
  // would then say nothing about the lane.
  EXPECT_GT(plain_cases, 0);
}

// The statement side: formats, items, flags and padding.
TEST(UnitsRecordsPlainRead, EveryStatementGivesWhatTheGeneralStatementGives) {
  FakeFiles files;
  // One item of 4 is longer than "OK" and one of 1 is shorter. Three items outnumber the
  // descriptors of every format here, so the walk has to go back to the start of the format.
  const std::vector<std::vector<std::size_t>> item_lists = {{}, {4}, {1}, {8}, {2, 2}, {2, 2, 2}};
  // The one is widened before the shift, so a flag numbered 31 or above still gives its proper
  // bit.
  const auto bit = [](StatementFlag flag) { return uint64_t{1} << flag; };
  const uint64_t flag_words[] = {kDialogueFlags,
                                 0,
                                 bit(FLAG_PAD_SHORT_RECORDS),
                                 bit(FLAG_RUN_TIME_FORMAT),
                                 bit(FLAG_ADVANCE_SPECIFIER),
                                 bit(FLAG_KEYWORD_LIST) | bit(FLAG_EXTENSION_BYTE),
                                 bit(FLAG_EOR_HANDLER) | bit(FLAG_END_HANDLER) | bit(FLAG_ERROR_HANDLER)};
  for (std::size_t format = 0; format < kFormats.size(); ++format) {
    for (const std::vector<std::size_t>& items : item_lists) {
      // Variant 0 is the plain setup; each other variant changes one thing.
      for (int variant = 0; variant < 5; ++variant) {
        for (const std::string input : {"OK\r\n", "OKAY!\r\n", ""}) {
          ReadCase c;
          c.format = format;
          c.items = items;
          c.input = input;
          switch (variant) {
            // An empty list has no item to make unsupported, so there this variant repeats variant
            // 0.
            case 1: c.unsupported_item = !items.empty(); break;
            case 2: c.no_item_block = true; break;
            case 3: c.pad_on = false; break;
            case 4: c.source = DISK_STDIN; break;
            default: break;
          }
          // The case can be reused across the flag words because run_case takes it as const and
          // builds its state anew.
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
// state a plain read leaves unwritten is never read.
TEST(UnitsRecordsPlainRead, AStaleFormatStateChangesNothing) {
  FakeFiles files;
  const std::vector<std::vector<std::size_t>> item_lists = {{}, {4}, {2, 2, 2}};
  for (std::size_t format = 0; format < kFormats.size(); ++format) {
    for (const std::vector<std::size_t>& items : item_lists) {
      // The second input has another record behind the first, so a statement that goes round its
      // format again finds more to read.
      for (const std::string input : {"OK\r\n", "a longer line\r\nnext\r\n"}) {
        ReadCase c;
        c.format = format;
        c.items = items;
        c.input = input;
        const ReadRun fresh = run_case(files, c, false);
        c.stale_format_state = true;
        // Both runs use the general statement and differ only in what the format state held
        // before, so the comparison below can include that state's contents.
        const ReadRun stale = run_case(files, c, false);
        ASSERT_EQ(differences(fresh, stale, true), "") << describe(c);
      }
    }
  }
}

// The dialogue's read is a plain read: one record, "OK" and two blanks.
TEST(UnitsRecordsPlainRead, TheDialoguesReadTakesTheLane) {
  FakeFiles files;
  ReadCase c;
  const ReadRun lane = run_case(files, c, true);
  EXPECT_TRUE(lane.plain);
  EXPECT_EQ(lane.image.result.condition, 0);
  // The record has 2 characters and the item 4, so the rest is filled with blanks and none of the
  // initial question marks remain.
  EXPECT_EQ(lane.items, std::vector<std::string>{"OK  "});
}

}  // namespace
