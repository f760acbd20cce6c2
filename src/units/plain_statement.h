// What the plain record statements (plain_write.h, plain_read.h) test of a
// statement and its unit, each read at once: the flags the general
// statements refuse, the connection's statement bytes and the file node's
// marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/statement_flags.h"
#include "units/unit_block.h"

namespace riroze {

// The flags that the general statement refuses (a format given as character
// data, an advance specifier, a keyword list).
inline bool flags_leave_nothing_out(uint64_t flags) {
  return !flag_set(flags, FLAG_RUN_TIME_FORMAT) && !flag_set(flags, FLAG_ADVANCE_SPECIFIER) &&
         !flag_set(flags, FLAG_KEYWORD_LIST);
}

// The eight bytes of the connection from its record type to its file-cut
// mark, read at once: the record type in the lowest byte, then the carriage
// control, then opened, read_only, unformatted, direct, buffered and
// truncate_after_write, each 0 or 1.
inline uint64_t statement_bytes(const UnitConnection& c) {
  static_assert(offsetof(UnitConnection, truncate_after_write) == offsetof(UnitConnection, record_type) + 7 &&
                    offsetof(UnitConnection, opened) == offsetof(UnitConnection, record_type) + 2,
                "the statement bytes are together");
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record type is the word's lowest byte");
  uint64_t word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&c) + offsetof(UnitConnection, record_type), sizeof word);
  return word;
}

// No output record waits on the file's node, no input record, no line feed
// is owed and no line is left open: its first four marks, read at once.
inline bool node_is_idle(const FileNode& node) {
  static_assert(offsetof(FileNode, input_pending) == offsetof(FileNode, output_pending) + 1 &&
                    offsetof(FileNode, line_feed_owed) == offsetof(FileNode, output_pending) + 2 &&
                    offsetof(FileNode, line_open) == offsetof(FileNode, output_pending) + 3,
                "the node's marks are together");
  uint32_t marks;
  std::memcpy(&marks, reinterpret_cast<const unsigned char*>(&node) + offsetof(FileNode, output_pending), sizeof marks);
  return marks == 0;
}

}  // namespace riroze
