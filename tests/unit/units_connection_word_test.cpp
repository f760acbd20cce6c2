// The connection word: its kept straight-out bit held against the fields it
// stands for over every word, so that a wrong bit or a swapped field shows,
// and accessors that keep to their own field.
#include <gtest/gtest.h>

#include <cstdint>

#include "units/table/unit_block.h"

namespace {

using namespace riroze;

// The word of a record type and a carriage control.
constexpr uint64_t mode_word(uint8_t type, uint8_t control) { return type | static_cast<uint64_t>(control) << 8; }

// The bits that UNIT_STRAIGHT_OUT depends on, and some it does not.
constexpr ConnectionBit kWordBits[] = {UNIT_BUFFERED, UNIT_TRUNCATE_AFTER_WRITE, UNIT_OPENED, UNIT_READ_ONLY,
                                       UNIT_FORMATTED, UNIT_CONSOLE_OUTPUT, UNIT_APPEND};

bool ends_itself(const UnitConnection& c) {
  return (c.record_type() == STREAM_LF || c.record_type() == STREAM_CRLF) &&
         (c.carriage_control() == LIST || c.carriage_control() == NONE);
}

TEST(UnitsConnectionWord, TheStraightOutBitAgreesWithTheFieldsOverEveryWord) {
  UnitConnection c{};
  constexpr uint32_t kCombinations = 1u << (sizeof kWordBits / sizeof kWordBits[0]);
  for (uint32_t type = 0; type < 256; ++type) {
    for (uint32_t control = 0; control < 256; ++control) {
      for (uint32_t combination = 0; combination < kCombinations; ++combination) {
        for (uint64_t access = 0; access < 8; ++access) {
          uint64_t word = mode_word(static_cast<uint8_t>(type), static_cast<uint8_t>(control)) |
                          access << kAccessShift;
          for (std::size_t i = 0; i < sizeof kWordBits / sizeof kWordBits[0]; ++i) {
            if ((combination >> i & 1) != 0) word |= mode_bit(kWordBits[i]);
          }
          c.set_word(word | mode_bit(UNIT_STRAIGHT_OUT));  // a stale bit is decided again
          const bool straight = ends_itself(c) && !c.has(UNIT_BUFFERED) && !c.has(UNIT_TRUNCATE_AFTER_WRITE) &&
                                c.has(UNIT_OPENED) && c.has(UNIT_FORMATTED) && !c.has(UNIT_READ_ONLY) &&
                                c.access() == ACCESS_SEQUENTIAL;
          ASSERT_EQ(c.has(UNIT_STRAIGHT_OUT), straight) << std::hex << word;
          ASSERT_EQ(c.mode & ~mode_bit(UNIT_STRAIGHT_OUT), word) << std::hex << word;
        }
      }
    }
  }
}

// The accessors read and write their own field or bit and nothing else.
TEST(UnitsConnectionWord, AccessorsKeepToTheirField) {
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

}  // namespace
