// Units 5 and 6 on one regular file: the second of the two to be connected
// is refused with 14, whatever names or handles reach the file; two files,
// consoles and devices are connected as always.
#include <string>
#include <vector>

#include "runtime/diagnostic_numbers.h"
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units_test_fixture.h"

namespace units_test {
namespace {

using riroze::UnitBlock;
namespace p = riroze::platform;

class UnitsConnectOwnOutputTest : public UnitsTest {
 protected:
  // The first statement on a unit: lookup, connection, release.
  int connect(int32_t number, UnitBlock** out) {
    uint64_t statement[2] = {0, 0};
    UnitBlock* unit = nullptr;
    const bool output = number == 6;
    EXPECT_EQ(0, riroze::find_unit(number,
                                   output ? riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT
                                          : riroze::STATEMENT_FORMATTED_SEQUENTIAL_INPUT,
                                   statement, &unit));
    unit->connection_flags = riroze::kDialogueFlags;
    const int result = riroze::connect_implicitly(unit, "SEQUENTIAL", output ? "UNKNOWN" : "OLD", "FORMATTED");
    riroze::release_unit(unit);
    *out = unit;
    return result;
  }
};

// A standard handle: its type and, for a disk file, the file it reaches.
struct Std {
  FileType type;
  const char* path;
};

TEST_F(UnitsConnectOwnOutputTest, TheSecondOfUnitsFiveAndSixOnOneRegularFileIsRefused) {
  const Std console{p::FILE_KIND_CHAR, ""};
  struct Case {
    const char* what;
    const char* fort5;
    const char* fort6;
    Std in, out;
    int32_t first;        // the unit connected first
    int expected;         // the second connection's result
    const char* refused;  // the name in its report
  };
  const Case cases[] = {
      {"FORT5 = FORT6", "same.txt", "same.txt", console, console, 6, riroze::DIAG_OPEN_ON_OTHER_UNIT,
       "/fake/dir/same.txt"},
      {"FORT5 = FORT6, input first", "same.txt", "same.txt", console, console, 5,
       riroze::DIAG_OPEN_ON_OTHER_UNIT, "/fake/dir/same.txt"},
      {"< f >> f", nullptr, nullptr, {p::FILE_KIND_DISK, "/fake/dir/f"}, {p::FILE_KIND_DISK, "/fake/dir/f"}, 6,
       riroze::DIAG_OPEN_ON_OTHER_UNIT, "CONIN$"},
      {"FORT5 names standard output's file", "f", nullptr, console, {p::FILE_KIND_DISK, "/fake/dir/f"}, 6,
       riroze::DIAG_OPEN_ON_OTHER_UNIT, "/fake/dir/f"},
      {"two files", "in.txt", "out.txt", console, console, 6, 0, nullptr},
      {"standard input and output on two files", nullptr, nullptr, {p::FILE_KIND_DISK, "/fake/dir/in.txt"},
       {p::FILE_KIND_DISK, "/fake/dir/f"}, 6, 0, nullptr},
      {"NUL for both", "NUL", "NUL", console, console, 6, 0, nullptr},
      {"one console", nullptr, nullptr, console, console, 6, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fort5 != nullptr) env.set("FORT5", c.fort5);
    if (c.fort6 != nullptr) env.set("FORT6", c.fort6);
    environment({});
    files.add_file("/fake/dir/same.txt", "OK\r\n");
    files.add_file("/fake/dir/in.txt", "OK\r\n");
    files.add_file("/fake/dir/f", "OK\r\n");
    files.add_device("NUL", p::FILE_KIND_CHAR);
    const Std* stds[] = {&c.in, &c.out};
    for (int which = 0; which < 2; ++which) {
      const Handle h = which == 0 ? FakeFiles::kStdIn : FakeFiles::kStdOut;
      files.set_std(which == 0 ? p::STD_INPUT : p::STD_OUTPUT, h, stds[which]->type).path = stds[which]->path;
    }

    UnitBlock* first = nullptr;
    UnitBlock* second = nullptr;
    ASSERT_EQ(0, connect(c.first, &first));
    EXPECT_EQ(c.expected, connect(c.first == 6 ? 5 : 6, &second));
    EXPECT_TRUE(first->connection.has(riroze::UNIT_OPENED));
    if (c.refused != nullptr) {
      EXPECT_STREQ(c.refused, second->connection.file_name);
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace units_test
