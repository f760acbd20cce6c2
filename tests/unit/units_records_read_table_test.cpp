// The input statement over sweeps of units, inputs, formats and items: each
// sweep's cases summed up (units_statement_pin.h), with the items they
// filled and the platform calls, against the digest pinned for it. The
// cases vary every condition of the unit, the file node and the statement
// that changes what a READ does, and the inputs and fields that make a
// record's read or an edit fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/statement_flags.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units_item_list.h"
#include "units_statement_pin.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// The first three come in on the standard input handle, FILE_ON_DISK on another one, so DISK_STDIN
// and FILE_ON_DISK differ in the handle alone. describe() prints the enumerators of this enum and
// the next as numbers, and that text goes into the digests, so inserting or reordering one changes
// pinned values.
enum Source { CONSOLE, PIPE, DISK_STDIN, FILE_ON_DISK };
// CLEAN_NODE attaches a node with neither flag set, which is not the same case as NO_NODE: the
// statement then has a node to look at, and the summary is given it too.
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

// The defaults make up a case that succeeds: a console delivers OK with its line end, and (A)
// fills a four-character item with "OK  ". A test sets only the fields it varies, so a changed
// default reaches every case that relies on it.
struct ReadCase {
  Source source = CONSOLE;
  std::string input = "OK\r\n";
  bool read_fails = false;
  uint8_t record_type = STREAM_CRLF;
  NodeState node = NO_NODE;
  bool opened = true, unformatted = false, direct = false, pad_on = true;
  bool no_format_state = false;
  bool read_ahead = false;  // a whole record waits from an earlier read
  std::size_t format = 0;
  std::vector<std::size_t> items = {4};  // their lengths
  bool unsupported_item = false;
  bool no_item_block = false;
  uint64_t flags = kDialogueFlags;
};

// The sweeps digest this text together with each case's outcome. A field added, renamed or printed
// differently therefore alters the digests even where the statement behaves as before. The input
// goes in as it is, control characters included.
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

// The sweeps use only the summary, which already holds the outcome as text; the result and the
// items are also kept by themselves for the test that compares them directly.
struct ReadRun {
  riroze::StatementResult result{};
  std::string summary;
  std::vector<std::string> items;
  std::vector<uint32_t> read_requests;
  std::vector<int64_t> seeks;
  std::vector<std::string> writes;
  int64_t position = 0;
};

// One FakeFiles serves many cases, so the failures set for the case before are cleared and the
// handle starts again as a fresh FakeHandle. The unit, its node and its buffer are then set up,
// one statement runs, and its effects are written into the summary field by field.
ReadRun run_case(FakeFiles& files, const ReadCase& c) {
  files.clear_failures();
  const bool on_stdin = c.source == CONSOLE || c.source == DISK_STDIN || c.source == PIPE;
  const Handle handle = on_stdin ? kStdinHandle : kFileHandle;
  const platform::FileType type = c.source == CONSOLE ? platform::FILE_KIND_CHAR
                                  : c.source == PIPE  ? platform::FILE_KIND_PIPE
                                                      : platform::FILE_KIND_DISK;
  FakeHandle& fake = files.handle(handle);
  fake = FakeHandle{};
  fake.type = type;
  // A disk handle serves its content from a position that can be moved, while a console or pipe
  // delivers one scripted step. For an empty input that step has no bytes, which the statement
  // takes for the end of the input.
  if (type == platform::FILE_KIND_DISK) {
    fake.content = c.input;
  } else {
    fake.script.push_back(ReadStep{c.input});
  }
  TestUnit unit(5, handle, type);
  UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set(riroze::UNIT_OPENED, c.opened);
  u->connection.set(riroze::UNIT_FORMATTED, !c.unformatted);
  if (c.direct) u->connection.set_access(riroze::ACCESS_DIRECT);
  u->connection.set(UNIT_PAD_ON, c.pad_on);
  // Kept because the statement may run without a state and leave another one in the connection;
  // the end of this function needs both pointers.
  FormatState* const own_state = u->connection.format_state;
  if (c.no_format_state) u->connection.format_state = nullptr;
  FileNode node{};
  if (c.node != NO_NODE) {
    node.set(riroze::NODE_INPUT_PENDING, c.node == INPUT_PENDING);
    node.set(riroze::NODE_LINE_FEED_OWED, c.node == LINE_FEED_OWED);
    u->connection.file_node = &node;
  }
  // Taken before the statement, which may enlarge the buffer for a long line. The fill gives all
  // these bytes a known value, so that the outcome cannot depend on what the memory held.
  const uint64_t capacity = u->record.buffer_capacity;
  std::memset(u->record.buffer, '#', capacity);
  // The current record is "ab", two bytes, with its CR LF beyond record_limit. With read-ahead,
  // the next record starts at offset 4 and the four bytes "cd\r\n" are unread. A pending input
  // alone has the same bytes in the buffer, but nothing tells the statement that they are unread.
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

  std::vector<std::string> items;
  // A question mark left in an item after the statement shows a byte that was not stored.
  for (std::size_t n : c.items) items.push_back(std::string(n, '?'));
  // The statement stores through the list into these very strings, and they are copied to the run
  // afterwards. They must not be resized or moved in between.
  const ItemList list(items, c.unsupported_item);
  const std::vector<uint8_t>& descriptor = list.descriptor;
  const uint64_t* item_block = c.no_item_block ? nullptr : list.words.data();
  const std::vector<uint32_t>& format = kFormats[c.format];
  // Only now, after the clearing at the top, is the first read made to fail. The last error is set
  // to zero so that the pinned one cannot come from an earlier case.
  if (c.read_fails) files.fail_call(FakeCall::read_file, 1, platform::err::kReadFault);
  platform::files().set_last_error(0);

  ReadRun run;
  run.result = input_statement(u, c.flags, descriptor.data(), item_block, format.data());
  run.summary = pin_statement(u, run.result, capacity, c.node == NO_NODE ? nullptr : &node);
  run.items = items;
  run.read_requests = fake.read_requests;
  run.seeks = fake.seeks;
  run.writes = fake.writes;
  run.position = fake.position;
  pin_field(&run.summary, "last-error", platform::files().get_last_error());
  pin_field(&run.summary, "items", pin_list(items));
  pin_field(&run.summary, "reads", pin_numbers(fake.read_requests));
  pin_field(&run.summary, "seeks", pin_numbers(fake.seeks));
  pin_field(&run.summary, "writes", pin_list(fake.writes));
  pin_field(&run.summary, "position", std::to_string(fake.position));
  // The node is a local declared after the unit and so is gone before the unit is destroyed; the
  // link to it is cut first. A state that the statement put in place of the unit's own is freed,
  // and the unit gets back the one it was built with.
  u->connection.file_node = nullptr;
  if (u->connection.format_state != own_state) free_format_state(u->connection.format_state);
  u->connection.format_state = own_state;
  return run;
}

// The unit side and the input, across sources, record types and node states.
// One row for each source.
TEST(UnitsRecordsReadTable, EveryUnitStateAndInputGivesItsPinnedItems) {
  // Each row counts 7 inputs, 3 record types, 4 node states and 8 unit states: 7 * 3 * 4 * 8 =
  // 672.
  const PinnedSweep kPinned[] = {
      {"console", 672, 0x2028f07cb711ca59ull},
      {"pipe", 672, 0x1c0bc4a9098fc3b5ull},
      {"disk as standard input", 672, 0x4fa50435f2f96c83ull},
      {"file on disk", 672, 0x30a1cce2e8769e3full},
  };
  FakeFiles files;
  const std::string inputs[] = {"OK\r\n", "OK\n", "OK", "", "\x1a\r\n", "a longer line\r\nnext\r\n", "\r\n"};
  const Source sources[] = {CONSOLE, PIPE, DISK_STDIN, FILE_ON_DISK};
  // Rows and sources are matched by index alone, so both lists must keep the same order.
  for (std::size_t s = 0; s < 4; ++s) {
    const Source source = sources[s];
    PinDigest digest;
    for (const std::string& input : inputs) {
      for (uint8_t type : {STREAM_CRLF, STREAM_LF, STREAM_CR}) {
        for (NodeState node : {NO_NODE, CLEAN_NODE, INPUT_PENDING, LINE_FEED_OWED}) {
          for (int state = 0; state < 8; ++state) {
            ReadCase c;
            c.source = source;
            c.input = input;
            c.record_type = type;
            c.node = node;
            // State 0 keeps the defaults and states 1 to 6 each change a single field, so that
            // each condition meets every input, record type and node state.
            switch (state) {
              case 1: c.read_fails = true; break;
              case 2: c.read_ahead = true; break;
              case 3: c.unformatted = true; break;
              case 4: c.direct = true; break;
              case 5: c.no_format_state = true; break;
              case 6: c.pad_on = false; break;
              case 7: c.pad_on = false; c.flags |= uint64_t{1} << FLAG_PAD_SHORT_RECORDS; break;
              default: break;
            }
            digest.add(describe(c) + "|" + run_case(files, c).summary);
          }
        }
      }
    }
    expect_pinned(digest, kPinned[s]);
  }
}

// The statement side: formats, items, flags and padding; one row for each
// format.
TEST(UnitsRecordsReadTable, EveryStatementGivesItsPinnedItems) {
  // Each row counts 6 item lists, 5 variants, 3 inputs and 7 flag words: 6 * 5 * 3 * 7 = 630. The
  // rows stand in the order of kFormats, whose index picks them.
  const PinnedSweep kPinned[] = {
      {"(A)", 630, 0xade55f39a9804273ull},
      {"(A) long", 630, 0x1d40ca102d90a6afull},
      {"(2A)", 630, 0xe3735bc5e579ba8bull},
      {"(A2)", 630, 0x903f6f6b0c38a835ull},
      {"(A6)", 630, 0x2ba0f8958e424dd3ull},
      {"(2A3)", 630, 0x5fb3b7bbd81a5b57ull},
      {"(A, A)", 630, 0x8ed8765e0670d773ull},
      {"(A) computed", 630, 0x138a28e0567a7175ull},
  };
  FakeFiles files;
  // The lists go below, up to and beyond what one pass of a format takes. With (2A), for example,
  // two items fit one record and the third needs the format to start over on the next.
  const std::vector<std::vector<std::size_t>> item_lists = {{}, {4}, {1}, {8}, {2, 2}, {2, 2, 2}};
  // The flags are bit positions, not masks, and the shift is done in 64 bits to match the flag
  // word.
  const auto bit = [](StatementFlag flag) { return uint64_t{1} << flag; };
  const uint64_t flag_words[] = {kDialogueFlags,
                                 0,
                                 bit(FLAG_PAD_SHORT_RECORDS),
                                 bit(FLAG_RUN_TIME_FORMAT),
                                 bit(FLAG_ADVANCE_SPECIFIER),
                                 bit(FLAG_KEYWORD_LIST) | bit(FLAG_EXTENSION_BYTE),
                                 bit(FLAG_EOR_HANDLER) | bit(FLAG_END_HANDLER) | bit(FLAG_ERROR_HANDLER)};
  for (std::size_t format = 0; format < kFormats.size(); ++format) {
    PinDigest digest;
    for (const std::vector<std::size_t>& items : item_lists) {
      for (int variant = 0; variant < 5; ++variant) {
        for (const std::string input : {"OK\r\n", "OKAY!\r\n", ""}) {
          ReadCase c;
          c.format = format;
          c.items = items;
          c.input = input;
          switch (variant) {
            // An empty list has no last item to make unsupported. The case then repeats variant 0,
            // but it still counts towards the 630.
            case 1: c.unsupported_item = !items.empty(); break;
            case 2: c.no_item_block = true; break;
            case 3: c.pad_on = false; break;
            case 4: c.source = DISK_STDIN; break;
            default: break;
          }
          for (uint64_t flags : flag_words) {
            c.flags = flags;
            digest.add(describe(c) + "|" + run_case(files, c).summary);
          }
        }
      }
    }
    expect_pinned(digest, kPinned[format]);
  }
}

// The dialogue's read and a few reads around it, in full: the items filled
// and the condition.
TEST(UnitsRecordsReadTable, TheDialoguesReadAndItsNeighbours) {
  struct Row {
    const char* what;
    ReadCase c;
    int condition;
    std::vector<std::string> items;
  };
  ReadCase answer;
  ReadCase longer;
  longer.input = "OKAY!\r\n";
  ReadCase two;
  two.format = 2;  // (2A)
  two.items = {2, 2};
  two.input = "abcd\r\n";
  // Copied from the case above while both are alike: the items stay two of two characters, and
  // only the format and the input change.
  ReadCase reverted = two;
  reverted.format = 0;  // (A): a record for each item
  reverted.input = "ab\r\ncd\r\n";
  ReadCase end;
  end.input = "";
  ReadCase fails;
  fails.read_fails = true;
  ReadCase no_pad;
  no_pad.pad_on = false;
  no_pad.flags |= uint64_t{1} << FLAG_PAD_SHORT_RECORDS;
  // The items show what a failure leaves behind. In the last row the record has two of the four
  // characters wanted, and even those two are not stored.
  const Row rows[] = {
      {"the dialogue's answer", answer, 0, {"OK  "}},
      {"a longer line", longer, 0, {"OKAY"}},
      {"two items, one record", two, 0, {"ab", "cd"}},
      {"two items, reversion", reverted, 0, {"ab", "cd"}},
      {"the end of the input", end, 24, {"????"}},
      {"the read fails", fails, 39, {"????"}},
      {"a short record, no padding", no_pad, 67, {"????"}},
  };
  FakeFiles files;
  for (const Row& row : rows) {
    const ReadRun run = run_case(files, row.c);
    EXPECT_EQ(run.result.condition, row.condition) << row.what;
    EXPECT_EQ(run.items, row.items) << row.what;
  }
}

}  // namespace
