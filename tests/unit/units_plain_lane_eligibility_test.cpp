// Which units the plain lanes take. The equivalence tables of the plain write
// and read show that a unit the lane takes ends as the general statement
// leaves it, but a unit wrongly refused passes them too (the general
// statement serves it): here a unit connected as units 5 and 6 are must be
// taken, and each single change of its connection, record or file node that
// the lane cannot serve must make it refused. The connection's kept
// straight-out bit is also held against the fields it stands for over every
// word, so that a wrong bit or a swapped field shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "units/records/plain_read.h"
#include "units/records/plain_write.h"
#include "units/records/record_output.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// The bits that UNIT_STRAIGHT_OUT depends on, and some it does not.
constexpr ConnectionBit kWordBits[] = {UNIT_BUFFERED, UNIT_TRUNCATE_AFTER_WRITE, UNIT_OPENED, UNIT_READ_ONLY,
                                       UNIT_FORMATTED, UNIT_CONSOLE_OUTPUT};

bool ends_itself(const UnitConnection& c) {
  return (c.record_type() == STREAM_LF || c.record_type() == STREAM_CRLF) &&
         (c.carriage_control() == LIST || c.carriage_control() == NONE);
}

TEST(UnitsPlainLaneEligibility, TheStraightOutBitAgreesWithTheFieldsOverEveryWord) {
  UnitConnection c{};
  constexpr uint32_t kCombinations = 1u << (sizeof kWordBits / sizeof kWordBits[0]);
  for (uint32_t type = 0; type < 256; ++type) {
    for (uint32_t control = 0; control < 256; ++control) {
      for (uint32_t combination = 0; combination < kCombinations; ++combination) {
        uint64_t word = mode_word(static_cast<uint8_t>(type), static_cast<uint8_t>(control));
        for (std::size_t i = 0; i < sizeof kWordBits / sizeof kWordBits[0]; ++i) {
          if ((combination >> i & 1) != 0) word |= mode_bit(kWordBits[i]);
        }
        c.set_word(word | mode_bit(UNIT_STRAIGHT_OUT));  // a stale bit is decided again
        const bool straight = ends_itself(c) && !c.has(UNIT_BUFFERED) && !c.has(UNIT_TRUNCATE_AFTER_WRITE);
        ASSERT_EQ(c.has(UNIT_STRAIGHT_OUT), straight) << std::hex << word;
        ASSERT_EQ(c.mode & ~mode_bit(UNIT_STRAIGHT_OUT), word) << std::hex << word;
      }
    }
  }
}

// The accessors read and write their own field or bit and nothing else.
TEST(UnitsPlainLaneEligibility, AccessorsKeepToTheirField) {
  UnitConnection c{};
  c.set_record_type(STREAM_CR);
  c.set_carriage_control(FIRST_CHARACTER);
  c.set_access(ACCESS_DIRECT);
  c.set_preconnection(2);
  c.set(UNIT_CONSOLE_SWITCH, true);
  EXPECT_EQ(c.record_type(), STREAM_CR);
  EXPECT_EQ(c.carriage_control(), FIRST_CHARACTER);
  EXPECT_EQ(c.access(), ACCESS_DIRECT);
  EXPECT_EQ(c.preconnection(), 2);
  for (ConnectionBit bit : {UNIT_OPENED, UNIT_READ_ONLY, UNIT_FORMATTED, UNIT_BUFFERED, UNIT_TRUNCATE_AFTER_WRITE,
                            UNIT_APPENDS}) {
    EXPECT_FALSE(c.has(bit)) << bit;
  }
  EXPECT_TRUE(c.has(UNIT_CONSOLE_SWITCH));
  c.set_record_type(STREAM_LF);
  c.set_access(ACCESS_NONE);
  c.set_preconnection(0);
  c.set(UNIT_CONSOLE_SWITCH, false);
  EXPECT_EQ(c.mode, mode_word(STREAM_LF, FIRST_CHARACTER));

  FileNode node{};
  node.set(NODE_LINE_OPEN, true);
  node.set(NODE_LINE_ENDED_BY_CR, true);
  node.set(NODE_LINE_OPEN, false);
  EXPECT_TRUE(node.has(NODE_LINE_ENDED_BY_CR));
  for (NodeMark mark : {NODE_OUTPUT_PENDING, NODE_INPUT_PENDING, NODE_LINE_FEED_OWED, NODE_LINE_OPEN}) {
    EXPECT_FALSE(node.has(mark)) << mark;
  }
}

// One change of a unit connected as unit 6 (or 5) is.
struct Change {
  const char* name;
  void (*apply)(UnitBlock* unit, FileNode* node);
};

void set_type(UnitBlock* u, uint8_t type) { u->connection.set_record_type(type); }
void set_control(UnitBlock* u, uint8_t control) { u->connection.set_carriage_control(control); }

const std::vector<Change> kRecordChanges = {
    {"record type FIXED", [](UnitBlock* u, FileNode*) { set_type(u, FIXED); }},
    {"record type VARIABLE", [](UnitBlock* u, FileNode*) { set_type(u, VARIABLE); }},
    {"record type SEGMENTED", [](UnitBlock* u, FileNode*) { set_type(u, SEGMENTED); }},
    {"record type UNFORMATTED_VARIABLE", [](UnitBlock* u, FileNode*) { set_type(u, UNFORMATTED_VARIABLE); }},
    {"record type STREAM", [](UnitBlock* u, FileNode*) { set_type(u, STREAM); }},
    {"record type STREAM_CR", [](UnitBlock* u, FileNode*) { set_type(u, STREAM_CR); }},
    {"no record type", [](UnitBlock* u, FileNode*) { set_type(u, 0); }},
    {"carriage control FIRST_CHARACTER", [](UnitBlock* u, FileNode*) { set_control(u, FIRST_CHARACTER); }},
    {"carriage control undecided", [](UnitBlock* u, FileNode*) { set_control(u, CARRIAGE_UNDECIDED); }},
    {"buffered", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_BUFFERED, true); }},
    {"file cut pending", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_TRUNCATE_AFTER_WRITE, true); }},
    {"output waiting in the buffer", [](UnitBlock* u, FileNode*) { u->record.pending_output = u->record.buffer + 1; }},
    {"node: output record waiting", [](UnitBlock*, FileNode* n) { n->set(NODE_OUTPUT_PENDING, true); }},
    {"node: line feed owed", [](UnitBlock*, FileNode* n) { n->set(NODE_LINE_FEED_OWED, true); }},
    {"node: line open", [](UnitBlock*, FileNode* n) { n->set(NODE_LINE_OPEN, true); }},
};

const std::vector<Change> kStatementChanges = {
    {"not opened", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_OPENED, false); }},
    {"read-only", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_READ_ONLY, true); }},
    {"unformatted", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_FORMATTED, false); }},
    {"direct", [](UnitBlock* u, FileNode*) { u->connection.set_access(ACCESS_DIRECT); }},
    {"node: input record waiting", [](UnitBlock*, FileNode* n) { n->set(NODE_INPUT_PENDING, true); }},
    {"read-ahead to give back", [](UnitBlock* u, FileNode*) { u->record.read_ahead_present = true; }},
    {"no format state", [](UnitBlock* u, FileNode*) { u->connection.format_state = nullptr; }},
    {"no area", [](UnitBlock* u, FileNode*) { u->record.area_length = 0; }},
    {"buffer one byte short of the terminator's room",
     [](UnitBlock* u, FileNode*) { u->record.buffer_capacity = u->record.area_length - 1 + kTerminatorRoom - 1; }},
};

// Units 5 and 6 as connected, with either record type that ends itself and
// either carriage control the lane serves, with no node, a clean one, or one
// whose last line ended in CR (a mark the lanes do not test).
struct Shape {
  uint8_t type;
  uint8_t control;
  int node;  // 0 none, 1 clean, 2 last line ended by CR
};
std::vector<Shape> eligible_shapes() {
  std::vector<Shape> shapes;
  for (uint8_t type : {STREAM_LF, STREAM_CRLF}) {
    for (uint8_t control : {LIST, NONE}) {
      for (int node = 0; node < 3; ++node) shapes.push_back(Shape{type, control, node});
    }
  }
  return shapes;
}

std::string describe(const Shape& s) {
  return "type " + std::to_string(s.type) + " cc " + std::to_string(s.control) + " node " + std::to_string(s.node);
}

void shape_unit(UnitBlock* u, FileNode* node, const Shape& s) {
  u->connection.set_record_type(s.type);
  u->connection.set_carriage_control(s.control);
  if (s.node != 0) {
    node->set(NODE_LINE_ENDED_BY_CR, s.node == 2);
    u->connection.file_node = node;
  }
}

TEST(UnitsPlainLaneEligibility, AnOutputUnitAsConnectedTakesThePlainWrite) {
  FakeFiles files;
  for (const Shape& s : eligible_shapes()) {
    TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_CHAR);
    FileNode node{};
    shape_unit(unit.get(), &node, s);
    EXPECT_TRUE(unit_takes_plain_write(unit.get())) << describe(s);
    EXPECT_TRUE(records_go_straight_out(unit.get())) << describe(s);
    // The room behind the area is exactly enough.
    unit->record.buffer_capacity = unit->record.area_length - 1 + kTerminatorRoom;
    EXPECT_TRUE(unit_takes_plain_write(unit.get())) << describe(s) << " tight buffer";
  }
}

TEST(UnitsPlainLaneEligibility, EachChangeTheWriteCannotServeRefusesIt) {
  FakeFiles files;
  // The record changes also keep a completed record from going straight out;
  // the statement changes concern the plain write only, and a record
  // completed on such a unit still goes straight out.
  const std::pair<const std::vector<Change>*, bool> tables[] = {{&kRecordChanges, false}, {&kStatementChanges, true}};
  for (const Shape& s : eligible_shapes()) {
    for (const auto& [changes, straight_out] : tables) {
      for (const Change& change : *changes) {
        TestUnit unit(6, kStdoutHandle, platform::FILE_KIND_CHAR);
        FileNode node{};
        shape_unit(unit.get(), &node, s);
        if (s.node == 0) unit->connection.file_node = &node;
        change.apply(unit.get(), &node);
        EXPECT_FALSE(unit_takes_plain_write(unit.get())) << describe(s) << ": " << change.name;
        EXPECT_EQ(records_go_straight_out(unit.get()), straight_out) << describe(s) << ": " << change.name;
      }
    }
  }
}

TEST(UnitsPlainLaneEligibility, AnInputUnitAsConnectedTakesThePlainReadUnlessAChangeForbidsIt) {
  FakeFiles files;
  struct ReadChange {
    Change change;
    bool still_taken;
  };
  const std::vector<ReadChange> changes = {
      {{"as connected", [](UnitBlock*, FileNode*) {}}, true},
      // The read serves any record type and carriage control, buffering and
      // a line feed owed on the node (its general steps handle them).
      {{"record type FIXED", [](UnitBlock* u, FileNode*) { set_type(u, FIXED); }}, true},
      {{"carriage control FIRST_CHARACTER", [](UnitBlock* u, FileNode*) { set_control(u, FIRST_CHARACTER); }}, true},
      {{"not read-only", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_READ_ONLY, false); }}, true},
      {{"buffered", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_BUFFERED, true); }}, true},
      {{"file cut pending", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_TRUNCATE_AFTER_WRITE, true); }}, true},
      {{"node: line feed owed", [](UnitBlock*, FileNode* n) { n->set(NODE_LINE_FEED_OWED, true); }}, true},
      {{"not opened", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_OPENED, false); }}, false},
      {{"unformatted", [](UnitBlock* u, FileNode*) { u->connection.set(UNIT_FORMATTED, false); }}, false},
      {{"direct", [](UnitBlock* u, FileNode*) { u->connection.set_access(ACCESS_DIRECT); }}, false},
      {{"no format state", [](UnitBlock* u, FileNode*) { u->connection.format_state = nullptr; }}, false},
      {{"node: input record waiting", [](UnitBlock*, FileNode* n) { n->set(NODE_INPUT_PENDING, true); }}, false},
  };
  for (const Shape& s : eligible_shapes()) {
    for (const ReadChange& c : changes) {
      TestUnit unit(5, kStdinHandle, platform::FILE_KIND_CHAR);
      FileNode node{};
      shape_unit(unit.get(), &node, s);
      if (s.node == 0) unit->connection.file_node = &node;
      c.change.apply(unit.get(), &node);
      EXPECT_EQ(unit_takes_plain_read(unit.get()), c.still_taken) << describe(s) << ": " << c.change.name;
    }
  }
}

}  // namespace
