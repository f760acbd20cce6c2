// File nodes shared by the units of one file, and the close of a unit.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/statement_flags.h"
#include "units/connection/close_unit.h"
#include "units/connection/connection.h"
#include "units/table/exit_walk.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;
namespace p = riroze::platform;

class UnitsTableNodesTest : public UnitsTest {};

struct NamedUnit {
  const char* name;
  p::FileType type;
  int32_t organisation;
};

// The block is made outside the unit table and the caller deletes it. It keeps the caller's name
// pointer and no copy, so the string has to outlive the unit's use.
UnitBlock* make_unit(const NamedUnit& n) {
  auto* unit = new UnitBlock{};
  unit->connection.file_name = const_cast<char*>(n.name);
  unit->connection.file_type = static_cast<uint8_t>(n.type);
  unit->connection.organisation = n.organisation;
  return unit;
}

TEST_F(UnitsTableNodesTest, TheConsolesInputAndOutputUnitsShareOneNode) {
  struct Case {
    NamedUnit first, second;
    bool shared;
    const char* first_node_name;
  };
  // In these rows the console names share one node, called CONOUT$, unless the first unit is a
  // disk file: CONIN$ on a pipe is joined with CONOUT$, while CONIN$ on a disk keeps a node of its
  // own. The second row shares although its second unit is a disk. The plain files share a node
  // when their names are equal.
  const Case cases[] = {
      {{"CONIN$", p::FILE_KIND_CHAR, 1}, {"CONOUT$", p::FILE_KIND_CHAR, 1}, true, "CONOUT$"},
      {{"CONIN$", p::FILE_KIND_PIPE, 1}, {"CONOUT$", p::FILE_KIND_DISK, 1}, true, "CONOUT$"},
      {{"CONIN$", p::FILE_KIND_DISK, 1}, {"CONOUT$", p::FILE_KIND_CHAR, 1}, false, "CONIN$"},
      {{"CON", p::FILE_KIND_CHAR, 1}, {"CONOUT$", p::FILE_KIND_PIPE, 1}, true, "CONOUT$"},
      {{"CON", p::FILE_KIND_DISK, 3}, {"CONOUT$", p::FILE_KIND_CHAR, 1}, false, "CON"},
      {{"/d/x.txt", p::FILE_KIND_DISK, 3}, {"/d/x.txt", p::FILE_KIND_DISK, 3}, true, "/d/x.txt"},
      {{"/d/x.txt", p::FILE_KIND_DISK, 3}, {"/d/y.txt", p::FILE_KIND_DISK, 3}, false, "/d/x.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.name << " / " << c.second.name);
    UnitBlock* a = make_unit(c.first);
    UnitBlock* b = make_unit(c.second);
    riroze::attach_file_node(a);
    riroze::attach_file_node(b);
    ASSERT_NE(nullptr, a->connection.file_node);
    ASSERT_NE(nullptr, b->connection.file_node);
    EXPECT_STREQ(c.first_node_name, a->connection.file_node->name);
    EXPECT_EQ(c.shared, a->connection.file_node == b->connection.file_node);
    EXPECT_EQ(c.shared ? 2u : 1u, a->connection.file_node->ref_count);

    riroze::FileNode* node = a->connection.file_node;
    // Read before the units let go, because the node must not be touched once its last reference
    // is gone. The bucket's chain is checked instead.
    const uint32_t bucket = node->bucket;
    riroze::detach_file_node(b);
    EXPECT_EQ(nullptr, b->connection.file_node);
    if (c.shared) {
      EXPECT_EQ(1u, node->ref_count);
    }
    riroze::detach_file_node(a);
    EXPECT_EQ(nullptr, riroze::g_file_nodes.buckets[bucket].first);
    delete a;
    delete b;
  }
}

TEST_F(UnitsTableNodesTest, BucketChainsAreOrderedByByteComparison) {
  // Three names of one bucket, attached in descending order.
  std::vector<std::string> names;
  // The names are found by search, so the test does not depend on which bucket the hash gives. The
  // limit ends the search if too few names match, and the ASSERT below reports that.
  const uint32_t target = riroze::file_node_bucket("/d/f0");
  names.push_back("/d/f0");
  for (int i = 1; names.size() < 3 && i < 200000; ++i) {
    std::string name = "/d/f" + std::to_string(i);
    if (riroze::file_node_bucket(name.c_str()) == target) names.push_back(name);
  }
  ASSERT_EQ(3u, names.size());
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::vector<UnitBlock*> units;
  // Attached from last to first, each node has to go in at the head of the chain. Byte order puts
  // /d/f10 before /d/f9, so the number in a name does not decide.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    units.push_back(make_unit({it->c_str(), p::FILE_KIND_DISK, 3}));
    riroze::attach_file_node(units.back());
  }
  std::vector<std::string> chain;
  const riroze::FileNode* prev = nullptr;
  for (riroze::FileNode* n = riroze::g_file_nodes.buckets[target].first; n != nullptr; n = n->next) {
    // The chain is linked both ways: a node's prev has to be the node just visited, and null for
    // the first.
    EXPECT_EQ(prev, n->prev);
    chain.push_back(n->name);
    prev = n;
  }
  EXPECT_EQ(sorted, chain);
  for (UnitBlock* u : units) {
    riroze::detach_file_node(u);
    delete u;
  }
  EXPECT_EQ(nullptr, riroze::g_file_nodes.buckets[target].first);
}

class UnitsTableCloseTest : public UnitsTest {
 protected:
  // Looks up a unit, connects it and lets it go again. The release has to come before the return,
  // since the held block is linked to the local statement. The block stays in the table, so the
  // returned pointer can still be used.
  UnitBlock* connect(int32_t number, int32_t kind = riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT) {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    EXPECT_EQ(0, riroze::find_unit(number, kind, statement, &unit));
    unit->connection_flags = riroze::kDialogueFlags;
    const bool input = kind == riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT;
    EXPECT_EQ(0, riroze::connect_implicitly(unit, "SEQUENTIAL", input ? "OLD" : "UNKNOWN",
                                            "FORMATTED"));
    riroze::release_unit(unit);
    return unit;
  }
  // Read-ahead as a read would leave it: `count` bytes not yet consumed.
  static void leave_unread(UnitBlock* unit, uint64_t count) {
    // Needs a connected unit, as a closed one has no buffer. The file position is left alone, so
    // each test sets that itself.
    unit->record.unread_count = count;
    unit->record.next_record = unit->record.buffer;
    unit->record.read_ahead_present = true;
  }
};

TEST_F(UnitsTableCloseTest, StandardInputGivesBackUnreadBytesOnlyOnADiskFile) {
  struct Case {
    p::FileType type;
    int64_t position_after;
  };
  // On a disk the 4 unread bytes are given back: 11 - 4 = 7. For a character device or a pipe the
  // position stays at 11 and the bytes are just dropped.
  for (const Case& c : {Case{p::FILE_KIND_DISK, 7}, Case{p::FILE_KIND_CHAR, 11},
                        Case{p::FILE_KIND_PIPE, 11}}) {
    SCOPED_TRACE(c.type);
    if (c.type == p::FILE_KIND_DISK) {
      files.set_std_input_file("abc\r\nOK\r\nrest\r\n", 11);
    } else {
      files.set_std(p::STD_INPUT, FakeFiles::kStdIn, c.type);
      files.handles[FakeFiles::kStdIn].position = 11;
    }
    UnitBlock* unit = connect(5);
    ASSERT_EQ(FakeFiles::kStdIn, unit->connection.handle);
    leave_unread(unit, 4);
    unit->marks.closing_at_exit = true;
    EXPECT_EQ(0, riroze::close_unit(unit));
    EXPECT_EQ(c.position_after, files.position(FakeFiles::kStdIn));
    EXPECT_EQ(0u, unit->record.unread_count);
    EXPECT_FALSE(unit->record.read_ahead_present);
    EXPECT_TRUE(files.closed.empty());
    EXPECT_FALSE(unit->connection.has(riroze::UNIT_OPENED));
    EXPECT_STREQ("\"Unknown\"", riroze::unit_display_name(unit));
    EXPECT_EQ(nullptr, unit->record.buffer);
    EXPECT_EQ(nullptr, unit->connection.format_state);
    EXPECT_EQ(nullptr, unit->connection.file_node);
    riroze::release_unit_at_exit(unit);
  }
}

TEST_F(UnitsTableCloseTest, FailuresGive28AndKeepThePlatformError) {
  // A disk standard input that cannot move back.
  files.set_std_input_file("abc\r\nOK\r\n", 9);
  UnitBlock* unit = connect(5);
  leave_unread(unit, 4);
  // Set up only after the connect, so that the failing call is one the close makes to move back.
  // The unit still ends up not opened, although the result is 28.
  files.fail_call(FakeCall::set_file_pointer, 1, p::err::kNegativeSeek);
  EXPECT_EQ(28, riroze::close_unit(unit));
  EXPECT_EQ(p::err::kNegativeSeek, unit->connection.last_os_error);
  EXPECT_FALSE(unit->connection.has(riroze::UNIT_OPENED));

  // A file of its own whose close fails: the handle is still let go.
  env.set("FORT7", "/d/seven.txt");
  files.add_file("/d/seven.txt", "line\r\n");
  UnitBlock* seven = connect(7);
  // Kept before the close, which sets the unit's handle to invalid even when the platform reports
  // a failure.
  const p::Handle handle = seven->connection.handle;
  ASSERT_NE(FakeFiles::kStdIn, handle);
  files.fail_call(FakeCall::close_handle, 1, p::err::kIoDevice);
  EXPECT_EQ(28, riroze::close_unit(seven));
  EXPECT_EQ(p::err::kIoDevice, seven->connection.last_os_error);
  EXPECT_EQ(std::vector<p::Handle>{handle}, files.closed);
  EXPECT_EQ(p::kInvalidHandle, seven->connection.handle);
}

TEST_F(UnitsTableCloseTest, OwnHandlesAreClosedAndStandardHandlesStayOpen) {
  environment({{"FORT6", "out.txt"}});
  UnitBlock* six = connect(6, riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT);
  UnitBlock* five = connect(5);
  const p::Handle own = six->connection.handle;
  EXPECT_EQ(0, riroze::close_unit(six));
  EXPECT_EQ(0, riroze::close_unit(five));
  // Only the handle unit 6 got for out.txt is closed. Unit 5 uses the standard input handle, which
  // is not its own to close.
  EXPECT_EQ(std::vector<p::Handle>{own}, files.closed);
  EXPECT_EQ(0u, files.handles.count(own));
  EXPECT_EQ(1u, files.handles.count(FakeFiles::kStdIn));
}

}  // namespace
}  // namespace units_test
