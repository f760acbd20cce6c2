// The byte moves of the record statements against memcpy, memset and
// memchr: the copy of an output item that notes an LF on the way, and the
// copy and blank fill of an input field's few bytes. Every length either side
// of each size the moves switch at, at odd addresses, with the bytes around
// the destination checked untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "units/formats/items.h"

namespace {

using namespace riroze;

// Every length from 0 to 70 (either side of each 16-byte step), with no LF
// or one at each position, bytes of every value around it, the source and
// the destination at odd addresses.
TEST(UnitsItemBytes, TheCopySeesEveryLfAndCopiesEveryByte) {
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

// The A field of an item, as the edit defines it: a wider field gets blanks
// in front, a narrower one the item's first bytes.
void place_a_field(char* to, const char* item, uint64_t length, uint64_t field) {
  if (field > length) {
    std::memset(to, ' ', static_cast<std::size_t>(field - length));
    std::memcpy(to + (field - length), item, static_cast<std::size_t>(length));
  } else {
    std::memcpy(to, item, static_cast<std::size_t>(field));
  }
}

// Only the bytes that the field takes count: an LF cut off by a narrow field
// is not in the record.
TEST(UnitsItemBytes, APlacedFieldSeesTheLfsItTook) {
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

TEST(UnitsItemBytes, AFieldsFewBytesAreCopiedAndBlankedExactly) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<char> from(n + 1);
    for (std::size_t i = 0; i < n; ++i) from[i + 1] = static_cast<char>('a' + i % 26);
    std::vector<char> copied(n + 6, '#');
    copy_few_bytes(copied.data() + 3, from.data() + 1, n);
    EXPECT_EQ(std::string(copied.data() + 3, n), std::string(from.data() + 1, n)) << n << " bytes";
    std::vector<char> blanked(n + 6, '#');
    blank_few_bytes(blanked.data() + 3, n);
    EXPECT_EQ(std::string(blanked.data() + 3, n), std::string(n, ' ')) << n << " bytes";
    for (const std::vector<char>* out : {&copied, &blanked}) {
      EXPECT_EQ(std::string(out->data(), 3), "###") << n << " bytes";
      EXPECT_EQ(std::string(out->data() + 3 + n, 3), "###") << n << " bytes";
    }
  }
}

}  // namespace
