// The implicit connection of units: the standard handles under CONIN$ and
// CONOUT$, files and devices named by the environment, the record settings,
// the retries and the error table of a failed open, and the reset after a
// failed connection.
#include <cstring>
#include <map>
#include <string>

#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;
namespace p = riroze::platform;

// Runs the connection the way a statement does, on top of the shared fixture's fake files and
// environment. Most tests walk a table of cases and call TearDown and SetUp at the end of each
// pass, so that the next case connects a new unit. Tests that count opens by name also clear
// files.creates, because their expected counts start from zero.
class UnitsConnectTest : public UnitsTest {
 protected:
  // The first statement on a unit: its lookup, its connection with the
  // statement's arguments, and its release. Returns the connection's result.
  int connect(int32_t number, bool output, UnitBlock** out = nullptr,
              uint64_t flags = riroze::kDialogueFlags) {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    // The statement kind gives the lookup its direction, which is what a unit named CON uses to
    // choose between standard input and output.
    const int32_t kind = output ? riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT
                                : riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns int.
    EXPECT_EQ(0, riroze::find_unit(number, kind, statement, &unit));
    unit->connection_flags = flags;
    // The status follows the direction: OLD makes a read fail with 29 when its file is missing,
    // while UNKNOWN lets a write create the file.
    const int result = riroze::connect_implicitly(unit, "SEQUENTIAL", output ? "UNKNOWN" : "OLD",
                                                  "FORMATTED");
    // The unit is released after a failed connection too. Callers go on reading the block through
    // out, so they must do so before TearDown.
    riroze::release_unit(unit);
    if (out != nullptr) *out = unit;
    return result;
  }
  // For connections that have to succeed. A failure is recorded but does not stop the test, and
  // the unit is still returned.
  UnitBlock* connected(int32_t number, bool output) {
    UnitBlock* unit = nullptr;
    EXPECT_EQ(0, connect(number, output, &unit));
    return unit;
  }
};

// Connects units 6 and 5 for a console, a pipe and a disk file in turn. The names, codes and
// record sizes must not depend on the type; seeking, cutting the file after a write and the
// sharing of the file node do.
TEST_F(UnitsConnectTest, DialogueUnitsTakeTheStandardHandlesOfEveryType) {
  for (p::FileType type : {p::FILE_KIND_CHAR, p::FILE_KIND_PIPE, p::FILE_KIND_DISK}) {
    SCOPED_TRACE(testing::Message() << "file type " << type);
    files.set_std(p::STD_INPUT, FakeFiles::kStdIn, type);
    files.set_std(p::STD_OUTPUT, FakeFiles::kStdOut, type);
    UnitBlock* six = connected(6, true);
    UnitBlock* five = connected(5, false);
    struct Expected {
      UnitBlock* unit;
      p::Handle handle;
      const char* name;
      int64_t device_code;
    };
    for (const Expected& e : {Expected{six, FakeFiles::kStdOut, "CONOUT$", 1},
                              Expected{five, FakeFiles::kStdIn, "CONIN$", 0}}) {
      SCOPED_TRACE(e.name);
      UnitBlock* u = e.unit;
      EXPECT_TRUE(u->connection.has(riroze::UNIT_OPENED));
      EXPECT_EQ(e.handle, u->connection.handle);
      EXPECT_STREQ(e.name, u->connection.file_name);
      EXPECT_EQ(std::strlen(e.name), u->connection.file_name_length);
      EXPECT_EQ(e.device_code, u->connection.device_code);
      EXPECT_EQ(1, u->connection.organisation);
      EXPECT_EQ(type, u->connection.file_type);
      // The default record length is 132, and the area adds 2 bytes to it, which gives the 134
      // expected here and for the record limit below.
      EXPECT_EQ(132u, u->connection.recl);
      EXPECT_EQ(134u, u->record.area_length);
      EXPECT_TRUE(u->connection.has(riroze::UNIT_RECL_DEFAULTED));
      EXPECT_EQ(8192u, u->record.buffer_capacity);
      EXPECT_EQ(131072u, u->connection.block_size);
      EXPECT_EQ(riroze::STREAM_CRLF, u->connection.record_type());
      EXPECT_EQ(riroze::LIST, u->connection.carriage_control());
      EXPECT_TRUE(u->connection.has(riroze::UNIT_FORMATTED) && u->connection.access() == riroze::ACCESS_SEQUENTIAL && u->connection.has(riroze::UNIT_PAD_ON));
      EXPECT_FALSE(u->connection.has(riroze::UNIT_BUFFERED));
      EXPECT_FALSE(u->connection.has(riroze::UNIT_CONSOLE_SWITCH));
      // Only a disk file can be positioned and cut; a console or pipe must have neither flag.
      EXPECT_EQ(type == p::FILE_KIND_DISK, u->connection.has(riroze::UNIT_SEEKABLE));
      EXPECT_EQ(type == p::FILE_KIND_DISK, u->connection.has(riroze::UNIT_TRUNCATE_AFTER_WRITE));
      EXPECT_EQ(1u, u->connection.next_record_number);
      // A newly connected unit stands at the start of its buffer, with the limit one area length
      // further on.
      EXPECT_EQ(u->record.buffer, u->record.cur);
      EXPECT_EQ(u->record.buffer + 134, u->record.record_limit);
      EXPECT_NE(nullptr, u->connection.format_state);
      // 1 marks a unit on its standard handle; a unit whose file was named by the environment has
      // 2.
      EXPECT_EQ(1, u->connection.preconnection());
    }
    // The standard handles work in one direction only, so unit 5 is read-only and must exist, and
    // unit 6 is write-only.
    EXPECT_TRUE(five->connection.has(riroze::UNIT_READ_ONLY) && five->connection.has(riroze::UNIT_MUST_EXIST) && !five->connection.has(riroze::UNIT_WRITE_ONLY));
    EXPECT_TRUE(six->connection.has(riroze::UNIT_WRITE_ONLY) && !six->connection.has(riroze::UNIT_READ_ONLY) && !six->connection.has(riroze::UNIT_MUST_EXIST));
    // A console or pipe input shares its node with the console output.
    EXPECT_EQ(type != p::FILE_KIND_DISK, five->connection.file_node == six->connection.file_node);
    // Standard handles are taken over as they are, without any open by name.
    EXPECT_TRUE(files.creates.empty());
    TearDown();
    SetUp();
  }
}

// Unit 0 shares the name and device code of the console output, so only its handle tells it from
// unit 6. It also carries neither direction flag, where units 5 and 6 each have one.
TEST_F(UnitsConnectTest, UnitZeroTakesStandardErrorUnderConoutWithoutAction) {
  UnitBlock* zero = connected(0, true);
  EXPECT_EQ(FakeFiles::kStdErr, zero->connection.handle);
  EXPECT_STREQ("CONOUT$", zero->connection.file_name);
  EXPECT_FALSE(zero->connection.has(riroze::UNIT_READ_ONLY) || zero->connection.has(riroze::UNIT_WRITE_ONLY));
  EXPECT_EQ(1, zero->connection.device_code);
}

// Blanks around the value are dropped and a relative name is joined to the current folder, so "
// out.txt  " becomes /fake/dir/out.txt, while /abs/o.txt stays as it is. Each file is first opened
// for reading and writing whatever the statement's direction; the direction only decides whether a
// missing file is created.
TEST_F(UnitsConnectTest, EnvironmentFilesAreExpandedCreatedAndOpenedByName) {
  struct Case {
    const char* variable;
    const char* value;
    int32_t unit;
    bool output;
    const char* expected_name;
    uint32_t access;
    uint32_t disposition;
  };
  const uint32_t read_write = p::ACCESS_READ | p::ACCESS_WRITE;
  const Case cases[] = {
      {"FORT6", "out.txt", 6, true, "/fake/dir/out.txt", read_write, p::DISPOSITION_OPEN_ALWAYS},
      {"FORT6", "  out.txt  ", 6, true, "/fake/dir/out.txt", read_write,
       p::DISPOSITION_OPEN_ALWAYS},
      {"FORT6", "/abs/o.txt", 6, true, "/abs/o.txt", read_write, p::DISPOSITION_OPEN_ALWAYS},
      {"FORT5", "in.txt", 5, false, "/fake/dir/in.txt", read_write, p::DISPOSITION_OPEN_EXISTING},
      {"FORT0", "err.log", 0, true, "/fake/dir/err.log", read_write, p::DISPOSITION_OPEN_ALWAYS},
      {"FORT0", " err.log  ", 0, true, "/fake/dir/err.log", read_write, p::DISPOSITION_OPEN_ALWAYS},
      {"FORT5", "  in.txt ", 5, false, "/fake/dir/in.txt", read_write, p::DISPOSITION_OPEN_EXISTING},
      {"FOR_READ", "r.txt", -4, false, "/fake/dir/r.txt", read_write,
       p::DISPOSITION_OPEN_EXISTING},
      {"FOR_PRINT", "p.txt", -1, true, "/fake/dir/p.txt", read_write, p::DISPOSITION_OPEN_ALWAYS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << "=\"" << c.value << "\"");
    environment({{c.variable, c.value}});
    // Files for the reading cases must exist beforehand, because they are opened with
    // OPEN_EXISTING. The output files are not added, so the later check that the name exists shows
    // that the open created them.
    files.add_file("/fake/dir/in.txt", "OK\r\n");
    files.add_file("/fake/dir/r.txt", "OK\r\n");
    UnitBlock* u = nullptr;
    ASSERT_EQ(0, connect(c.unit, c.output, &u));
    EXPECT_STREQ(c.expected_name, u->connection.file_name);
    EXPECT_EQ(2, u->connection.preconnection());
    ASSERT_EQ(1u, files.creates.size());
    EXPECT_EQ(c.expected_name, files.creates[0].name);
    EXPECT_EQ(c.access, files.creates[0].access);
    EXPECT_EQ(p::SHARE_READ, files.creates[0].share);
    EXPECT_EQ(c.disposition, files.creates[0].disposition);
    EXPECT_TRUE(files.exists(c.expected_name));
    // An ordinary file has organisation 3 and device code -1; a device or standard handle has
    // organisation 1 and a device code of its own.
    EXPECT_EQ(3, u->connection.organisation);
    EXPECT_EQ(-1, u->connection.device_code);
    EXPECT_TRUE(u->connection.has(riroze::UNIT_SEEKABLE) && u->connection.has(riroze::UNIT_TRUNCATE_AFTER_WRITE));
    // A file named by the environment is open both ways, unlike the standard handles of units 5
    // and 6.
    EXPECT_FALSE(u->connection.has(riroze::UNIT_READ_ONLY) || u->connection.has(riroze::UNIT_WRITE_ONLY));
    EXPECT_EQ(134u, u->record.area_length);
    TearDown();
    // Without this the single open expected in the next case would be counted on top of this one.
    files.creates.clear();
    SetUp();
  }
}

// Units 5 and 6 answer only to their FORT variables. The four names set here belong to units -4 to
// -1, so both units must stay on their standard handles and open nothing.
TEST_F(UnitsConnectTest, ReaderVariablesLeaveUnitsFiveAndSixAlone) {
  environment({{"FOR_READ", "r.txt"}, {"FOR_ACCEPT", "a.txt"}, {"FOR_TYPE", "t.txt"},
               {"FOR_PRINT", "p.txt"}});
  EXPECT_STREQ("CONIN$", connected(5, false)->connection.file_name);
  EXPECT_STREQ("CONOUT$", connected(6, true)->connection.file_name);
  EXPECT_TRUE(files.creates.empty());
  // Names from the command line (byte 3, bit 4) hide them from units -4 to -1.
  UnitBlock* print = nullptr;
  ASSERT_EQ(0, connect(-1, true, &print, riroze::kDialogueFlags | (1ull << 28)));
  EXPECT_STREQ("CONOUT$", print->connection.file_name);
  // FOR_PRINT is still set, so landing on the standard output shows that the flag bit made the
  // connection pass it over.
  EXPECT_EQ(FakeFiles::kStdOut, print->connection.handle);
}

// Names of the console and of standard error reuse a standard handle; NUL and COM1 are opened by
// name. The stored name is the device's own: " CON.txt " loses its blanks and extension, USER
// becomes CON, and AUX and LINE become COM1.
TEST_F(UnitsConnectTest, DeviceNamesTakeStandardHandlesOrOpenTheDevice) {
  struct Case {
    const char* value;
    const char* name;
    p::Handle handle;  // 0: opened by name
    int64_t device_code;
    bool console_switch;
  };
  const Case cases[] = {
      {"CON", "CON", FakeFiles::kStdOut, 1, true},
      {" CON.txt ", "CON", FakeFiles::kStdOut, 1, true},
      {"USER", "CON", FakeFiles::kStdOut, 1, true},
      {"CONIN$", "CONIN$", FakeFiles::kStdIn, 0, false},
      {"ERR", "ERR", FakeFiles::kStdErr, 2, false},
      {"NUL", "NUL", 0, -3, false},
      {"AUX", "COM1", 0, -4, false},
      {"LINE", "COM1", 0, -4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Buffering is requested in each case, so the check below shows that a device refuses it even
    // when asked.
    environment({{"FORT6", c.value}, {"FORT_BUFFERED", "yes"}});
    // The devices opened by name have to be known to the fake files first.
    files.add_device("NUL", p::FILE_KIND_CHAR);
    files.add_device("COM1", p::FILE_KIND_CHAR);
    UnitBlock* u = nullptr;
    ASSERT_EQ(0, connect(6, true, &u));
    EXPECT_STREQ(c.name, u->connection.file_name);
    EXPECT_EQ(c.device_code, u->connection.device_code);
    EXPECT_EQ(c.console_switch, u->connection.has(riroze::UNIT_CONSOLE_SWITCH));
    EXPECT_EQ(1, u->connection.organisation);
    EXPECT_FALSE(u->connection.has(riroze::UNIT_BUFFERED));
    if (c.handle != 0) {
      EXPECT_EQ(c.handle, u->connection.handle);
      EXPECT_TRUE(files.creates.empty());
    } else {
      // AUX and LINE are renamed COM1 before the open.
      ASSERT_EQ(1u, files.creates.size());
      EXPECT_EQ(c.name, files.creates[0].name);
    }
    TearDown();
    files.creates.clear();
    SetUp();
  }
}

// After the first connection the lookup alone moves a CON unit to the handle of the next
// statement; nothing is connected again. The handle, the device code and both stream flags have to
// change together.
TEST_F(UnitsConnectTest, ConsoleSwitchFollowsTheDirectionOfEachStatement) {
  environment({{"FORT6", "CON"}});
  UnitBlock* u = connected(6, true);
  // The unit's facts about the standard streams follow the handle too: a read
  // must know it reads standard input, a write that it writes the console.
  struct Case {
    int32_t kind;
    p::Handle handle;
    int64_t device_code;
    bool standard_input;
    bool console_output;
  };
  // Read, write, then read again: the third row shows that the unit also switches back from output
  // to input, not just away from its first direction.
  const Case cases[] = {
      {riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT, FakeFiles::kStdIn, 0, true, false},
      {riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, FakeFiles::kStdOut, 1, false, true},
      {riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT, FakeFiles::kStdIn, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "statement kind " << c.kind);
    uint64_t statement[2] = {0, 0};
    UnitBlock* held = nullptr;
    ASSERT_EQ(0, riroze::find_unit(6, c.kind, statement, &held));
    // The same block must come back each time, with its handle exchanged in place.
    EXPECT_EQ(u, held);
    EXPECT_EQ(c.handle, held->connection.handle);
    EXPECT_EQ(c.device_code, held->connection.device_code);
    EXPECT_EQ(c.standard_input, held->connection.has(riroze::UNIT_STANDARD_INPUT));
    EXPECT_EQ(c.console_output, held->connection.has(riroze::UNIT_CONSOLE_OUTPUT));
    riroze::release_unit(held);
  }
}

// CON is filed as standard output, but the first statement on a unit named
// CON takes the handle of its own direction, as every later statement does:
// a first read from standard output would fail (access denied on a pipe).
TEST_F(UnitsConnectTest, ConsoleUnitsFirstStatementTakesTheHandleOfItsDirection) {
  struct Case {
    const char* variable;
    const char* value;
    int32_t unit;
    bool output;
    p::Handle handle;
    int64_t device_code;
    FileType type;
  };
  // Each unit is tried against its usual direction as well, so the expected handle follows the
  // output column and not the unit number.
  const Case cases[] = {
      {"FORT5", "CON", 5, false, FakeFiles::kStdIn, 0, p::FILE_KIND_PIPE},
      {"FORT5", " CON.txt", 5, false, FakeFiles::kStdIn, 0, p::FILE_KIND_PIPE},
      {"FORT6", "CON", 6, false, FakeFiles::kStdIn, 0, p::FILE_KIND_PIPE},  // unit 6 read first
      {"FORT6", "CON", 6, true, FakeFiles::kStdOut, 1, p::FILE_KIND_CHAR},
      {"FORT5", "CON", 5, true, FakeFiles::kStdOut, 1, p::FILE_KIND_CHAR},  // unit 5 written first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << "=\"" << c.value << "\" output " << c.output);
    environment({{c.variable, c.value}});
    // Standard input is made a pipe while standard output remains a console, so the file type
    // checked below also tells which of the two handles was taken.
    files.set_std(p::STD_INPUT, FakeFiles::kStdIn, p::FILE_KIND_PIPE);
    UnitBlock* u = connected(c.unit, c.output);
    EXPECT_STREQ("CON", u->connection.file_name);
    EXPECT_TRUE(u->connection.has(riroze::UNIT_CONSOLE_SWITCH));
    EXPECT_EQ(c.handle, u->connection.handle);
    EXPECT_EQ(c.device_code, u->connection.device_code);
    EXPECT_EQ(c.type, u->connection.file_type);
    EXPECT_EQ(!c.output, u->connection.has(riroze::UNIT_STANDARD_INPUT));
    EXPECT_TRUE(files.creates.empty());
    TearDown();
    SetUp();
  }
}

// Windows: a folder named outside the ANSI code page has no ANSI full path
// that names it, and the backend's expansion fails. The unit keeps the name as
// given, shows it in reports, and opens it, which finds the file in the real
// current folder; never a look-alike full path.
TEST_F(UnitsConnectTest, NameInAFolderOutsideTheCodePageIsOpenedAsGiven) {
  // Code page 932 has no Hangul, so a full path through this folder cannot be written in it. These
  // three settings are made once, and every case relies on TearDown and SetUp leaving them in
  // place.
  files.ansi_code_page = &test_support::kCodePage932;
  files.current_directory = "/fake/한국어";
  files.add_file("/fake/한국어/in.txt", "OK\r\n");
  struct Case {
    const char* variable;
    const char* value;
    int32_t unit;
    bool output;
    int result;
    const char* name;      // stored, shown, and handed to create_file
    const char* resolved;  // where the open found or made the file
  };
  // Relative names are stored, shown and opened exactly as given, apart from the surrounding
  // blanks. The missing file still fails with 29 and shows its short name. The last row has a full
  // name already, so the folder does not matter to it.
  const Case cases[] = {
      {"FORT6", "out.txt", 6, true, 0, "out.txt", "/fake/한국어/out.txt"},
      {"FORT5", " in.txt ", 5, false, 0, "in.txt", "/fake/한국어/in.txt"},
      {"FORT5", "missing.txt", 5, false, 29, "missing.txt", nullptr},
      {"FORT6", "/abs/o.txt", 6, true, 0, "/abs/o.txt", "/abs/o.txt"},  // a full name is itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    environment({{c.variable, c.value}});
    files.creates.clear();
    UnitBlock* u = nullptr;
    EXPECT_EQ(c.result, connect(c.unit, c.output, &u));
    EXPECT_STREQ(c.name, riroze::unit_display_name(u));
    ASSERT_EQ(1u, files.creates.size());
    EXPECT_EQ(c.name, files.creates[0].name);
    if (c.resolved != nullptr) {
      EXPECT_TRUE(files.exists(c.resolved));
    }
    TearDown();
    SetUp();
  }
  // A failed read must not leave behind the file it looked for.
  EXPECT_FALSE(files.exists("/fake/한국어/missing.txt"));
}

// Windows: the value of a unit's variable is the wide environment's, in the
// name form, never the narrow copy that the ANSI code page made of it; it is
// handed to the open unchanged, so the file named is the file opened. The
// files of the narrow names exist: a unit 5 that read one would connect. The
// unit keeps the name expanded when the code page carries the full path
// exactly, else as given.
TEST_F(UnitsConnectTest, WindowsNamesComeFromTheWideEnvironmentUnchanged) {
  // Each row pairs the narrow value with the wide one. The wide value has to win in every row, for
  // the name opened as well as for the name shown.
  struct Case {
    const std::map<std::string, std::string>* code_page;
    const char* variable;
    int32_t unit;
    bool output;
    const char* narrow;  // what the ANSI code page made of the value
    const char* value;   // the wide environment's, in the name form
    int result;
    const char* opened;  // handed to create_file and stored
  };
  const auto* cp932 = &test_support::kCodePage932;
  const auto* cp1252 = &test_support::kCodePage1252;
  const Case cases[] = {
      {cp932, "FORT6", 6, true, "cafe.txt", "café.txt", 0, "café.txt"},
      {cp932, "FORT5", 5, false, "cafe.txt", "café.txt", 29, "café.txt"},
      {cp932, "FORT0", 0, true, "cafe.txt", "café.txt", 0, "café.txt"},
      {cp932, "FORT6", 6, true, "??.txt", "한국.txt", 0, "한국.txt"},
      {cp932, "FORT6", 6, true, "\x95\x5C\x8E\xA6.txt", "表示.txt", 0, "/fake/dir/表示.txt"},
      {cp1252, "FORT6", 6, true, "a\\b.txt", "a＼ｂ.txt", 0, "a＼ｂ.txt"},
      {cp1252, "FORT5", 5, false, "a\\b.txt", "a＼ｂ.txt", 29, "a＼ｂ.txt"},
      {cp1252, "FORT0", 0, true, "??.txt", "한국.txt", 0, "한국.txt"},
      {cp1252, "FORT5", 5, false, "??.txt", "한국.txt", 29, "한국.txt"},
      {cp1252, "FOR_PRINT", -1, true, "??.txt", "한국.txt", 0, "한국.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.code_page == cp932 ? "932 " : "1252 ") << c.variable << "=" << c.value);
    files.ansi_code_page = c.code_page;
    for (const char* narrow_file : {"/fake/dir/cafe.txt", "/fake/dir/??.txt", "/fake/dir/a\\b.txt"}) {
      files.add_file(narrow_file, "OK\r\n");
    }
    env.set_name_form(c.variable, c.value);
    environment({{c.variable, c.narrow}});
    files.creates.clear();
    UnitBlock* u = nullptr;
    EXPECT_EQ(c.result, connect(c.unit, c.output, &u));
    EXPECT_STREQ(c.opened, riroze::unit_display_name(u));
    ASSERT_EQ(1u, files.creates.size());
    EXPECT_EQ(c.opened, files.creates[0].name);
    // A name kept as given is relative, so the file must have been created in the current folder.
    // Full names begin with a slash and skip this check.
    if (c.result == 0 && c.opened[0] != '/') {
      EXPECT_TRUE(files.exists(std::string("/fake/dir/") + c.opened));
    }
    TearDown();
    // Files created by one case must not help the next: the first row creates café.txt, and the
    // second expects 29 for that same name on unit 5.
    files.files.clear();
    SetUp();
  }
}

// A variable of blanks only names no file, for every unit: the unit keeps its
// standard handle (or, past the preconnected units, fort.n).
TEST_F(UnitsConnectTest, BlankOnlyVariableIsUnset) {
  struct Case {
    const char* variable;
    int32_t unit;
    bool output;
    const char* name;
    p::Handle handle;  // 0: opened by name
  };
  // The units on standard handles keep the name and handle they have with no variable set,
  // including standard error for unit 0. Unit 7 has no standard handle, so it falls back to fort.7
  // in the current folder and is opened by name.
  const Case cases[] = {
      {"FORT5", 5, false, "CONIN$", FakeFiles::kStdIn},
      {"FORT6", 6, true, "CONOUT$", FakeFiles::kStdOut},
      {"FORT0", 0, true, "CONOUT$", FakeFiles::kStdErr},
      {"FOR_READ", -4, false, "CONIN$", FakeFiles::kStdIn},
      {"FOR_TYPE", -2, true, "CONOUT$", FakeFiles::kStdOut},
      {"FORT7", 7, true, "/fake/dir/fort.7", 0},
  };
  for (const char* blanks : {" ", "    "}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.variable << "=\"" << blanks << "\"");
      environment({{c.variable, blanks}});
      files.creates.clear();
      UnitBlock* u = nullptr;
      ASSERT_EQ(0, connect(c.unit, c.output, &u));
      EXPECT_STREQ(c.name, u->connection.file_name);
      if (c.handle != 0) {
        EXPECT_EQ(c.handle, u->connection.handle);
        EXPECT_TRUE(files.creates.empty());
        // The value is 1 and not 2, so the blank variable did not count as a name from the
        // environment.
        EXPECT_EQ(1, u->connection.preconnection());
      } else {
        ASSERT_EQ(1u, files.creates.size());
        EXPECT_EQ(c.name, files.creates[0].name);
      }
      TearDown();
      SetUp();
    }
  }
}

// A value too long to be read whole names no file: 43, with no name shown.
TEST_F(UnitsConnectTest, VariableTooLongToReadGives43) {
  // A value of exactly kEnvNameBytes characters is already too long.
  const std::string value(riroze::kEnvNameBytes, 'x');
  for (const char* variable : {"FORT6", "FOR_PRINT"}) {
    SCOPED_TRACE(variable);
    environment({{variable, value.c_str()}});
    UnitBlock* u = nullptr;
    // FORT6 names the file of unit 6 and FOR_PRINT that of unit -1, so both routes to a name meet
    // the same limit.
    EXPECT_EQ(43, connect(std::strcmp(variable, "FORT6") == 0 ? 6 : -1, true, &u));
    EXPECT_STREQ("", riroze::unit_display_name(u));
    EXPECT_TRUE(files.creates.empty());
    TearDown();
    SetUp();
  }
}

// The limit of 256 characters counts UTF-16 characters, as Windows does: a
// name of 129 to 256 characters of three bytes each in the name form takes
// more than 256 bytes and is still accepted, and a character outside the
// 16-bit range counts twice and is never cut in two.
TEST_F(UnitsConnectTest, NameLimitCountsUtf16Characters) {
  // With this code page the names made of 表 can be expanded exactly, so the cases depend on length
  // alone and not on characters that the code page lacks.
  files.ansi_code_page = &test_support::kCodePage932;
  const std::string hyo = "表";         // 3 bytes, one UTF-16 character
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, 4 bytes, two UTF-16 characters
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    std::string value;
    int result;
    std::string name;  // stored: the full name, or its first 256 characters
  };
  // The clef rows count pairs: a slash, 127 clefs and an "a" make 1 + 254 + 1 = 256 and pass. A
  // slash and 128 clefs make 257, and cutting at 256 would split the last pair, so the stored name
  // ends at 255. The name of 250 characters would be 260 with the 10 of /fake/dir/, so it stays
  // relative.
  const Case cases[] = {
      {"/" + repeat(hyo, 200), 0, "/" + repeat(hyo, 200)},
      {"/" + repeat(hyo, 255), 0, "/" + repeat(hyo, 255)},  // 256 characters, 766 bytes
      {"/" + repeat(hyo, 256), 43, "/" + repeat(hyo, 255)},  // 257: cut at a character
      {repeat(hyo, 100), 0, "/fake/dir/" + repeat(hyo, 100)},  // expanded: 110 characters
      {repeat(hyo, 250), 0, repeat(hyo, 250)},  // expanded it would pass 256: kept as given
      {"/" + repeat(clef, 127) + "a", 0, "/" + repeat(clef, 127) + "a"},  // 256 characters
      {"/" + repeat(clef, 128), 43, "/" + repeat(clef, 127)},  // 257: the pair stays whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.size());
    environment({{"FORT6", c.value.c_str()}});
    files.creates.clear();
    UnitBlock* u = nullptr;
    EXPECT_EQ(c.result, connect(6, true, &u));
    EXPECT_EQ(c.name, u->connection.file_name);
    // A name over the limit is refused before any open, so no file is created under the cut name.
    EXPECT_EQ(c.result == 0 ? 1u : 0u, files.creates.size());
    TearDown();
    SetUp();
  }
}

// When the process has no usable standard output, CONOUT$ is opened as a device. The access is
// write only, where a file named by the environment is opened both ways, and the unit ends up with
// the same name and device code as on the standard handle.
TEST_F(UnitsConnectTest, InvalidStandardHandleOpensTheConsoleByName) {
  files.set_std(p::STD_OUTPUT, p::kInvalidHandle, p::FILE_KIND_UNKNOWN);
  files.add_device("CONOUT$", p::FILE_KIND_CHAR);
  UnitBlock* six = connected(6, true);
  ASSERT_EQ(1u, files.creates.size());
  EXPECT_EQ("CONOUT$", files.creates[0].name);
  EXPECT_EQ(p::ACCESS_WRITE, files.creates[0].access);
  EXPECT_EQ(p::DISPOSITION_OPEN_ALWAYS, files.creates[0].disposition);
  EXPECT_NE(p::kInvalidHandle, six->connection.handle);
  EXPECT_STREQ("CONOUT$", six->connection.file_name);
  EXPECT_EQ(1, six->connection.device_code);
  EXPECT_EQ(p::FILE_KIND_CHAR, six->connection.file_type);
}

// The failed unit keeps its expanded name, so a report can show the whole path that was tried. It
// is not marked as opened, and the missing file is not created.
TEST_F(UnitsConnectTest, MissingFileForUnitFiveGives29NamingTheFullPath) {
  environment({{"FORT5", "missing.txt"}});
  UnitBlock* five = nullptr;
  EXPECT_EQ(29, connect(5, false, &five));
  EXPECT_STREQ("/fake/dir/missing.txt", riroze::unit_display_name(five));
  EXPECT_FALSE(five->connection.has(riroze::UNIT_OPENED));
  EXPECT_FALSE(files.exists("/fake/dir/missing.txt"));
}

// A refused open for reading and writing is tried once more for reading alone, and the unit then
// counts as read-only. This holds for the output unit too: its connection succeeds here.
TEST_F(UnitsConnectTest, DeniedOrSharedFilesAreRetriedForReadingOnly) {
  struct Case {
    const char* variable;
    int32_t unit;
    bool output;
    bool read_only_file, other_writer;
    uint32_t retry_share;
  };
  // A read-only file is retried with the same sharing. For a file held open by another writer the
  // retry must also allow that writer, so SHARE_WRITE is added; otherwise it would be refused
  // again.
  const Case cases[] = {
      {"FORT6", 6, true, true, false, p::SHARE_READ},
      {"FORT5", 5, false, true, false, p::SHARE_READ},
      {"FORT6", 6, true, false, true, p::SHARE_READ | p::SHARE_WRITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << (c.other_writer ? " shared" : " read-only"));
    environment({{c.variable, "locked.txt"}});
    files.add_file("/fake/dir/locked.txt", "old\r\n", c.read_only_file, c.other_writer);
    UnitBlock* u = nullptr;
    ASSERT_EQ(0, connect(c.unit, c.output, &u));
    EXPECT_TRUE(u->connection.has(riroze::UNIT_READ_ONLY));
    ASSERT_EQ(2u, files.creates.size());
    EXPECT_EQ(p::ACCESS_READ | p::ACCESS_WRITE, files.creates[0].access);
    EXPECT_EQ(p::ACCESS_READ, files.creates[1].access);
    EXPECT_EQ(c.retry_share, files.creates[1].share);
    TearDown();
    files.creates.clear();
    SetUp();
  }
}

// Unit 6 on its default console is write-only, so opening it for reading would be of no use. The
// failure is set for the first call only, so a retry would show up as a second entry in creates.
TEST_F(UnitsConnectTest, DefaultConsoleUnitWithAnActionIsNotRetried) {
  files.set_std(p::STD_OUTPUT, p::kInvalidHandle, p::FILE_KIND_UNKNOWN);
  files.fail_call(FakeCall::create_file, 1, p::err::kAccessDenied);
  UnitBlock* six = nullptr;
  EXPECT_EQ(9, connect(6, true, &six));
  EXPECT_EQ(1u, files.creates.size());
  EXPECT_STREQ("CONOUT$", six->connection.file_name);
}

// Each platform error has to give its diagnostic number, and only some of them are kept in the
// unit. The failing_calls column doubles as the number of opens expected.
TEST_F(UnitsConnectTest, PlatformErrorsOfAFailedOpenMapToDiagnostics) {
  struct Case {
    uint32_t error;
    int failing_calls;  // the retried errors fail their retry too
    int diagnostic;
    uint32_t kept_error;
  };
  // Access denied, write protection and a sharing violation are tried twice, the others once. Too
  // many open files and a sharing violation both give 30, but only the second keeps its platform
  // error; the I/O error, also 30, is kept as well.
  const Case cases[] = {
      {p::err::kFileNotFound, 1, 29, 0},     {p::err::kPathNotFound, 1, 29, 0},
      {p::err::kTooManyOpenFiles, 1, 30, 0}, {p::err::kAccessDenied, 2, 9, 0},
      {p::err::kWriteProtect, 2, 9, 0},       {p::err::kInvalidDrive, 1, 42, 0},
      {p::err::kBadUnit, 1, 42, 0},           {p::err::kFileExists, 1, 10, 0},
      {p::err::kAlreadyExists, 1, 10, 0},     {p::err::kInvalidName, 1, 43, 0},
      {p::err::kBadPathname, 1, 43, 0},       {p::err::kFilenameExcedRange, 1, 43, 0},
      {p::err::kSharingViolation, 2, 30, p::err::kSharingViolation},
      {p::err::kIoDevice, 1, 30, p::err::kIoDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "error " << c.error);
    environment({{"FORT6", "out.txt"}});
    // The failure persists, so the retry for reading meets the same error and cannot turn the case
    // into a success.
    files.fail_call(FakeCall::create_file, 1, c.error, /*persist=*/true);
    UnitBlock* u = nullptr;
    EXPECT_EQ(c.diagnostic, connect(6, true, &u));
    EXPECT_EQ(static_cast<std::size_t>(c.failing_calls), files.creates.size());
    EXPECT_EQ(c.kept_error, u->connection.last_os_error);
    EXPECT_STREQ("/fake/dir/out.txt", u->connection.file_name);
    EXPECT_FALSE(u->connection.has(riroze::UNIT_OPENED));
    // A failed connection leaves its name in the unit, as the check above shows, and the reset
    // clears it before the fixture is taken down.
    riroze::reset_unit_connection(u);
    TearDown();
    files.creates.clear();
    // The persistent failure would otherwise reach into the next case.
    files.clear_failures();
    SetUp();
  }
}

// Changes the three settings directly and follows them into the record length, the area, the
// buffer and the block. An invalid setting must fail the connection with its own number: 99 for
// the record length, 106 for the block size and 107 for the buffer count.
TEST_F(UnitsConnectTest, RecordSettingsShapeTheRecordAndBuffer) {
  struct Case {
    int32_t block_size, buffer_count, fmt_recl;
    int result;
    uint64_t recl, area_length, buffer_capacity, block;
    bool recl_defaulted;
  };
  const int32_t unset = riroze::kSettingUnset, invalid = riroze::kSettingInvalid;
  // A record length that was set adds 1 for the area, the default adds 2: 10 gives 11, 132 gives
  // 134. The buffer is the block size times the count, 512 * 3 = 1536, or 8192 * 3 = 24576 when no
  // block size is set. A record of 20000 does not fit in 8192 bytes, so the buffer grows to 20005.
  // Zero acts as unset, and when both block size and count are invalid the count's 107 is
  // reported.
  const Case cases[] = {
      {unset, unset, 10, 0, 10, 11, 8192, 131072, false},
      {unset, unset, 0, 0, 132, 134, 8192, 131072, true},
      {unset, unset, 20000, 0, 20000, 20001, 20005, 131072, false},
      {unset, unset, invalid, 99, 0, 0, 0, 0, false},
      {1024, unset, unset, 0, 132, 134, 1024, 1024, true},
      {512, 3, unset, 0, 132, 134, 1536, 512, true},
      {0, 0, unset, 0, 132, 134, 8192, 131072, true},
      {unset, 3, unset, 0, 132, 134, 24576, 131072, true},
      {invalid, unset, unset, 106, 0, 0, 0, 0, false},
      {unset, invalid, unset, 107, 0, 0, 0, 0, false},
      {invalid, invalid, unset, 107, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block size " << c.block_size << ", buffer count "
                                    << c.buffer_count << ", record length " << c.fmt_recl);
    // All three settings are assigned in every pass, so no value is carried over from the case
    // before.
    riroze::g_runtime.settings.block_size = c.block_size;
    riroze::g_runtime.settings.buffer_count = c.buffer_count;
    riroze::g_runtime.settings.fmt_recl = c.fmt_recl;
    UnitBlock* u = nullptr;
    EXPECT_EQ(c.result, connect(6, true, &u));
    // The name is in place whether or not the settings are accepted, so a failure can still be
    // reported with it.
    EXPECT_STREQ("CONOUT$", u->connection.file_name);
    if (c.result == 0) {
      EXPECT_EQ(c.recl, u->connection.recl);
      EXPECT_EQ(c.area_length, u->record.area_length);
      EXPECT_EQ(c.buffer_capacity, u->record.buffer_capacity);
      EXPECT_EQ(c.block, u->connection.block_size);
      EXPECT_EQ(c.recl_defaulted, u->connection.has(riroze::UNIT_RECL_DEFAULTED));
    } else {
      EXPECT_FALSE(u->connection.has(riroze::UNIT_OPENED));
      riroze::reset_unit_connection(u);
      EXPECT_TRUE(files.closed.empty());  // the standard output stays open
    }
    TearDown();
    SetUp();
  }
}

// Buffering can come from FORT_BUFFERED or from the statement's flags, and either way it applies
// to a file but not to the console.
TEST_F(UnitsConnectTest, BufferingOnlyForOrdinaryFiles) {
  struct Case {
    const char* fort6;  // null: the console
    const char* buffered_variable;
    uint64_t flags;
    bool buffered;
  };
  // Bit 33 lies in the fifth byte of the flags and asks for buffering by default. It counts only
  // while bit 31 is set: the fifth row clears that bit, and the same request is ignored.
  const uint64_t buffer_by_default = riroze::kDialogueFlags | (1ull << 33);
  const Case cases[] = {
      {"out.txt", "y", riroze::kDialogueFlags, true},
      {"out.txt", "0", riroze::kDialogueFlags, false},
      {"out.txt", nullptr, riroze::kDialogueFlags, false},
      {"out.txt", nullptr, buffer_by_default, true},
      {"out.txt", nullptr, buffer_by_default & ~(1ull << 31), false},  // no extension byte
      {nullptr, "true", riroze::kDialogueFlags, false},
      {nullptr, nullptr, buffer_by_default, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fort6 ? c.fort6 : "console") << " FORT_BUFFERED="
                                    << (c.buffered_variable ? c.buffered_variable : "unset"));
    // The variables are set before preconnect_units and the connection, so that both see them.
    if (c.fort6 != nullptr) env.set("FORT6", c.fort6);
    if (c.buffered_variable != nullptr) env.set("FORT_BUFFERED", c.buffered_variable);
    riroze::preconnect_units();
    UnitBlock* u = nullptr;
    ASSERT_EQ(0, connect(6, true, &u, c.flags));
    EXPECT_EQ(c.buffered, u->connection.has(riroze::UNIT_BUFFERED));
    TearDown();
    SetUp();
  }
}

// The carriage control decides how many bytes the area adds to a record of 132: FIRST_CHARACTER
// adds 7 (139), LIST adds 2 (134) and NONE adds 1 (133). The record type stays STREAM_CRLF
// throughout.
TEST_F(UnitsConnectTest, CarriageControlFromConsoleBitAndFlagsDefault) {
  struct Case {
    p::FileType type;
    uint64_t flags;
    uint8_t carriage_control;
    uint64_t area_length;
  };
  // This bit selects FIRST_CHARACTER on a console only; the pipe in the second row has the same
  // bit and stays with LIST.
  const uint64_t console_bit = 1ull << 7;
  // Bits 34 and 35 form a two-bit number: 3 stands for NONE, and 2, used in the last row, for
  // LIST.
  const uint64_t none_default = 3ull << 34;
  const Case cases[] = {
      {p::FILE_KIND_CHAR, riroze::kDialogueFlags | console_bit, riroze::FIRST_CHARACTER, 139},
      {p::FILE_KIND_PIPE, riroze::kDialogueFlags | console_bit, riroze::LIST, 134},
      {p::FILE_KIND_CHAR, riroze::kDialogueFlags | none_default, riroze::NONE, 133},
      {p::FILE_KIND_CHAR, riroze::kDialogueFlags | (2ull << 34), riroze::LIST, 134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    files.set_std(p::STD_OUTPUT, FakeFiles::kStdOut, c.type);
    UnitBlock* u = nullptr;
    ASSERT_EQ(0, connect(6, true, &u, c.flags));
    EXPECT_EQ(c.carriage_control, u->connection.carriage_control());
    EXPECT_EQ(c.area_length, u->record.area_length);
    EXPECT_EQ(riroze::STREAM_CRLF, u->connection.record_type());
    TearDown();
    SetUp();
  }
}

TEST_F(UnitsConnectTest, TerminatorSettingAppliesToTheListedAndOtherUnits) {
  struct Case {
    const char* value;
    uint8_t five_type, five_cc, six_type, six_cc;
  };
  // An entry without a unit applies to the units that no other entry lists, so "CRLF;LF:6" gives
  // unit 6 LF and unit 5 CRLF. Being covered also changes the carriage control to NONE: unit 5 has
  // CRLF in the second and third rows, but LIST only where nothing covers it. The lower-case value
  // has no effect on either unit.
  const Case cases[] = {
      {"LF", riroze::STREAM_LF, riroze::NONE, riroze::STREAM_LF, riroze::NONE},
      {"CRLF;LF:6", riroze::STREAM_CRLF, riroze::NONE, riroze::STREAM_LF, riroze::NONE},
      {"LF:6", riroze::STREAM_CRLF, riroze::LIST, riroze::STREAM_LF, riroze::NONE},
      {"lf", riroze::STREAM_CRLF, riroze::LIST, riroze::STREAM_CRLF, riroze::LIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    env.set("FOR_FMT_TERMINATOR", c.value);
    UnitBlock* six = connected(6, true);
    UnitBlock* five = connected(5, false);
    EXPECT_EQ(c.six_type, six->connection.record_type());
    EXPECT_EQ(c.six_cc, six->connection.carriage_control());
    EXPECT_EQ(c.five_type, five->connection.record_type());
    EXPECT_EQ(c.five_cc, five->connection.carriage_control());
    // The area stays at 134 even with NONE from this setting, whereas NONE from the flags gives
    // 133.
    EXPECT_EQ(134u, six->record.area_length);
    TearDown();
    SetUp();
  }
}

TEST_F(UnitsConnectTest, LongNamesKeepTheirFormOrFailWith43) {
  // The 10 characters of /fake/dir/ would make this name 260 long.
  const std::string fits(250, 'a');      // expanded it would pass 256: kept relative
  const std::string too_long(300, 'b');  // longer than 256 either way
  env.set("FORT6", fits.c_str());
  riroze::preconnect_units();
  UnitBlock* six = nullptr;
  ASSERT_EQ(0, connect(6, true, &six));
  EXPECT_EQ(fits, six->connection.file_name);
  // Takes down the connected unit 6 so that the second name meets an unconnected one.
  TearDown();
  files.creates.clear();
  SetUp();

  env.set("FORT6", too_long.c_str());
  riroze::preconnect_units();
  EXPECT_EQ(43, connect(6, true, &six));
  // The unit keeps the first 256 characters for the report, but nothing is opened under them.
  EXPECT_EQ(too_long.substr(0, 256), six->connection.file_name);
  EXPECT_TRUE(files.creates.empty());
}

// An invalid buffer count fails only after the file was opened and its node filed, so the reset
// has the most to undo here: the handle, the name, the node and the flags.
TEST_F(UnitsConnectTest, ResetAfterAFailedConnectionLeavesAPendingUnconnectedUnit) {
  environment({{"FORT6", "out.txt"}});
  riroze::g_runtime.settings.buffer_count = riroze::kSettingInvalid;
  UnitBlock* six = nullptr;
  ASSERT_EQ(107, connect(6, true, &six));
  // The handle and the node's bucket are noted before the reset, because afterwards the unit no
  // longer holds either of them.
  const p::Handle opened = six->connection.handle;
  ASSERT_NE(p::kInvalidHandle, opened);
  ASSERT_NE(nullptr, six->connection.file_node);
  const uint32_t bucket = six->connection.file_node->bucket;
  riroze::reset_unit_connection(six);
  EXPECT_EQ(std::vector<p::Handle>{opened}, files.closed);
  EXPECT_EQ(p::kInvalidHandle, six->connection.handle);
  EXPECT_EQ(nullptr, six->connection.file_name);
  EXPECT_EQ(nullptr, six->connection.file_node);
  // The node was the only one in its bucket, so an empty bucket shows that it was taken out of the
  // table and not merely forgotten by the unit.
  EXPECT_EQ(nullptr, riroze::g_file_nodes.buckets[bucket].first);
  EXPECT_EQ(6, six->unit_number);
  // The unit is pending on its standard handle again, as if no variable had named a file, and the
  // same block stays in the unit table.
  EXPECT_EQ(1, six->connection.preconnection());
  EXPECT_FALSE(six->connection.has(riroze::UNIT_OPENED) || six->connection.has(riroze::UNIT_FORMATTED) || six->connection.has(riroze::UNIT_SEEKABLE) || six->connection.has(riroze::UNIT_TRUNCATE_AFTER_WRITE));
  EXPECT_EQ(six, riroze::g_unit_table.slots[11].first);

  // A unit outside the preconnected ones has no pending connection to go back to.
  riroze::g_runtime.settings.buffer_count = riroze::kSettingUnset;
  // The buffer count has to be valid again, so that this connection fails on the record length
  // with 99 and not with 107 once more.
  riroze::g_runtime.settings.fmt_recl = riroze::kSettingInvalid;
  UnitBlock* seven = nullptr;
  ASSERT_EQ(99, connect(7, true, &seven));
  EXPECT_STREQ("/fake/dir/fort.7", seven->connection.file_name);
  riroze::reset_unit_connection(seven);
  // Unit 7 ends with 0 where unit 6 went back to 1, and it keeps its number.
  EXPECT_EQ(0, seven->connection.preconnection());
  EXPECT_EQ(7, seven->unit_number);
}

}  // namespace
}  // namespace units_test
