// The output statement copies its items and notes on the way whether they
// hold an LF (units_items_bytes_test.cpp); a record without one goes to the
// console as a line, whose only LF need not be searched for. What reaches
// the screen through the real Linux backend (descriptor 1 captured by a
// pipe), for records with LFs of their own and without.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/statement_flags.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units_item_list.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// Descriptor 1 replaced by a pipe while it lives; `take` gives what arrived.
class CapturedStdout {
 public:
  CapturedStdout() {
    saved_ = dup(1);
    EXPECT_EQ(pipe(pipe_), 0);
    fcntl(pipe_[0], F_SETPIPE_SZ, 1 << 20);
    dup2(pipe_[1], 1);
    close(pipe_[1]);
  }
  std::string take() {
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
    std::string data;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) data.append(buf, static_cast<std::size_t>(n));
    return data;
  }
  ~CapturedStdout() {
    if (saved_ >= 0) take();
    close(pipe_[0]);
  }

 private:
  int saved_ = -1;
  int pipe_[2] = {-1, -1};
};

// What one statement on a console unit 6 over the real descriptor 1 puts on
// the screen.
std::string console_bytes(uint8_t record_type, const std::vector<std::string>& items) {
  const std::vector<uint32_t> format = {0x00000036, 0x00020048, 0x00000037};  // (2A)
  std::vector<std::string> owned = items;
  const ItemList list(owned, false);
  TestUnit unit(6, 1, platform::FILE_KIND_CHAR);
  unit->connection.set(UNIT_CONSOLE_OUTPUT, true);
  unit->connection.set_record_type(record_type);
  CapturedStdout out;
  const StatementResult result =
      output_statement(unit.get(), kDialogueFlags, list.descriptor.data(), list.words.data(), format.data());
  EXPECT_EQ(result.condition, 0);
  return out.take();
}

TEST(UnitsRecordsConsoleLine, EveryLfOfARecordReachesTheScreenAsCrLf) {
  ASSERT_EQ(&platform::files(), &platform::native_files()) << "the native backend is the one under test";
  const std::string m = std::string(40, 'm');
  const std::vector<std::vector<std::string>> lists = {
      {},       {"short"},       {m},           {m, "two"},     {"a\nb"},          {m + "\n"},
      {"\n"},   {"x", m + "\n" + m}, {"\n" + m}, {std::string(15, 's') + "\n"}, {"\r", "\n"},
      // An LF in the first item only: the record holds one LF besides its
      // terminator's, though the last item brings none.
      {"a\nb", "c"}, {m + "\n", m},
  };
  for (uint8_t type : {STREAM_CRLF, STREAM_LF}) {
    for (const std::vector<std::string>& items : lists) {
      const std::string screen = console_bytes(type, items);
      std::string joined;
      for (const std::string& item : items) joined += item;
      // Every LF of the record, its terminator's included, goes out as CR LF.
      std::string expected;
      for (char c : joined + (type == STREAM_CRLF ? "\r\n" : "\n")) {
        if (c == '\n') expected += '\r';
        expected += c;
      }
      EXPECT_EQ(screen, expected) << "type " << int(type) << ", " << joined.size() << " bytes";
    }
  }
}

}  // namespace
