// A plain write copies its items and notes on the way whether they hold an
// LF; a record without one goes to the console as a line, whose only LF the
// backend need not search for. The copy against memcpy and memchr, and the
// console's bytes of the plain write against those of the general statement
// through the real Linux backend (descriptor 1 captured by a pipe).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/statement_flags.h"
#include "units/items.h"
#include "units/plain_write.h"
#include "units/record_io.h"
#include "units_statement_image.h"
#include "units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

// Every length from 0 to 70 (either side of each 16-byte step), with no LF
// or one at each position, bytes of every value around it, the source and
// the destination at odd addresses.
TEST(UnitsRecordsConsoleLine, TheCopySeesEveryLfAndCopiesEveryByte) {
  for (std::size_t n = 0; n <= 70; ++n) {
    for (long lf = -1; lf < static_cast<long>(n); ++lf) {
      std::vector<char> from(n + 1);
      for (std::size_t i = 0; i < n; ++i) {
        // 0x0B, 0x8A and 0x09 differ from the LF by one bit; 0xFF is all bits.
        static const char kNear[] = {'\x0b', '\x8a', '\x09', '\xff', 'a', '\x00', '\x0e', '\x2a'};
        from[i + 1] = kNear[i % sizeof kNear];
      }
      if (lf >= 0) from[static_cast<std::size_t>(lf) + 1] = '\n';
      std::vector<char> to(n + 6, '#');
      const bool seen = copy_seeing_lf(to.data() + 3, from.data() + 1, n);
      EXPECT_EQ(seen, lf >= 0) << n << " bytes, LF at " << lf;
      EXPECT_EQ(std::memcmp(to.data() + 3, from.data() + 1, n), 0) << n << " bytes, LF at " << lf;
      EXPECT_EQ(std::string(to.data(), 3), "###") << n << " bytes";
      EXPECT_EQ(std::string(to.data() + 3 + n, 3), "###") << n << " bytes";
    }
  }
}

// Only the bytes that the field takes count: an LF cut off by a narrow field
// is not in the record.
TEST(UnitsRecordsConsoleLine, APlacedFieldSeesTheLfsItTook) {
  struct Case {
    std::string item;
    uint64_t field;
    bool seen;
  };
  const std::string long_item = std::string(20, 'x') + "\n" + std::string(20, 'y');
  const Case cases[] = {
      {"abc\ndef", 3, false}, {"abc\ndef", 4, true},    {"abc\ndef", 12, true},   {"abcdef", 12, false},
      {"abcdef", 2, false},   {long_item, 20, false},   {long_item, 21, true},    {long_item, 60, true},
      {"\n", 1, true},        {"\n", 0, false},         {std::string(33, 'm'), 33, false},
  };
  for (const Case& c : cases) {
    std::string seen_bytes(c.field + 2, '#');
    std::string plain_bytes(c.field + 2, '#');
    const bool seen = place_a_field_seeing_lf(&seen_bytes[1], c.item.data(), c.item.size(), c.field);
    place_a_field(&plain_bytes[1], c.item.data(), c.item.size(), c.field);
    EXPECT_EQ(seen, c.seen) << c.item.size() << " bytes into " << c.field;
    EXPECT_EQ(seen_bytes, plain_bytes) << c.item.size() << " bytes into " << c.field;
  }
}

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
// the screen, and whether it was a plain write.
std::string console_bytes(uint8_t record_type, const std::vector<std::string>& items, bool with_lane,
                          bool* plain) {
  const uint32_t format[] = {0x00000036, 0x00020048, 0x00000037};  // (2A)
  std::vector<std::string> owned = items;
  const ItemList list(owned, false);
  TestUnit unit(6, 1, platform::FILE_KIND_CHAR);
  unit->connection.is_console_output = true;
  unit->connection.record_type = record_type;
  PlainWrite plan;
  *plain = plain_write_of(unit.get(), kDialogueFlags, list.descriptor.data(), list.words.data(), format, &plan);
  CapturedStdout out;
  const StatementResult result =
      with_lane ? output_statement(unit.get(), kDialogueFlags, list.descriptor.data(), list.words.data(), format)
                : output_statement_general(unit.get(), kDialogueFlags, list.descriptor.data(), list.words.data(),
                                           format);
  EXPECT_EQ(result.condition, 0);
  return out.take();
}

TEST(UnitsRecordsConsoleLine, TheScreenGetsWhatTheGeneralStatementSends) {
  ASSERT_EQ(platform::installed_files(), nullptr) << "the native backend is the one under test";
  const std::string m = std::string(40, 'm');
  const std::vector<std::vector<std::string>> lists = {
      {},       {"short"},       {m},           {m, "two"},     {"a\nb"},          {m + "\n"},
      {"\n"},   {"x", m + "\n" + m}, {"\n" + m}, {std::string(15, 's') + "\n"}, {"\r", "\n"},
  };
  for (uint8_t type : {STREAM_CRLF, STREAM_LF}) {
    for (const std::vector<std::string>& items : lists) {
      bool plain = false, general_plain = false;
      const std::string lane = console_bytes(type, items, true, &plain);
      const std::string general = console_bytes(type, items, false, &general_plain);
      std::string joined;
      for (const std::string& item : items) joined += item;
      EXPECT_TRUE(plain) << "type " << int(type) << ", " << joined.size() << " bytes";
      EXPECT_EQ(lane, general) << "type " << int(type) << ", " << joined.size() << " bytes";
      // Every LF of the record, its terminator's included, goes out as CR LF.
      std::string expected;
      for (char c : joined + (type == STREAM_CRLF ? "\r\n" : "\n")) {
        if (c == '\n') expected += '\r';
        expected += c;
      }
      EXPECT_EQ(lane, expected) << "type " << int(type) << ", " << joined.size() << " bytes";
    }
  }
}

}  // namespace
