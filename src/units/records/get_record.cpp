// Obtaining the next input record of a stream unit: from the read-ahead kept
// in the buffer when it holds a whole record, otherwise from the platform.
//
// How much is asked of the platform depends on what the unit reads. The
// standard input may be shared with other processes, so nothing beyond the
// current record is taken from it: a disk file is read in chunks and given
// back what lies behind the record, a pipe is read one byte at a time. A
// console delivers one line per read and any other handle is read in blocks.
#include <cstring>

#include "platform/files.h"
#include "platform/threads.h"
#include "units/records/record_buffer.h"
#include "units/records/record_input.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units/records/record_write.h"

namespace riroze {

namespace {

enum ReadMode { READ_BLOCKS, READ_DISK_CHUNKS, READ_BYTES };

constexpr char kControlZ = 0x1A;

bool move_back(platform::Handle h, uint64_t back) {
  return platform::files().set_file_pointer(h, -static_cast<int64_t>(back), platform::SEEK_FROM_CURRENT, nullptr);
}

ReadMode read_mode_of(const UnitBlock* unit) {
  if (!unit->connection.has(UNIT_STANDARD_INPUT) || unit->connection.file_type == platform::FILE_KIND_CHAR) return READ_BLOCKS;
  return unit->connection.has(UNIT_SEEKABLE) ? READ_DISK_CHUNKS : READ_BYTES;
}

// One request of `want` bytes, split into reads of at most the block size
// (the standard input device always reads in one request); the split stops at
// the first read that returns less than it asked for. False only when nothing
// was read and the platform reported an error, which is then current.
bool read_request(UnitBlock* unit, char* to, uint64_t want, uint64_t* got) {
  uint64_t limit = unit->connection.device_code == kDeviceStandardInput ? kMaxPlatformTransfer : transfer_limit(unit);
  if (limit > kMaxPlatformTransfer) limit = kMaxPlatformTransfer;
  const platform::FileApi& files = platform::files();
  *got = 0;
  while (want > 0) {
    const uint32_t ask = static_cast<uint32_t>(want < limit ? want : limit);
    uint32_t n = 0;
    if (!files.read_file(unit->connection.handle, to + *got, ask, &n)) return *got != 0;
    *got += n;
    want -= n;
    if (n < ask) break;
  }
  unit->connection.bytes_read += *got;
  return true;
}

// Doubles the buffer for a record that does not fit, never beyond the largest
// record buffer; the area follows it. 98 when the buffer is at its largest
// already or memory is lacking.
int double_buffer(UnitBlock* unit) {
  if (unit->record.buffer_capacity >= kMaxRecordBuffer) return DIAG_BUFFER_MEMORY;
  uint64_t doubled = unit->record.buffer_capacity * 2;
  if (doubled > kMaxRecordBuffer) doubled = kMaxRecordBuffer;
  if (resize_buffer(unit, doubled) != 0) return DIAG_BUFFER_MEMORY;
  unit->record.area_length = unit->record.buffer_capacity;
  return 0;
}

int read_failed(UnitBlock* unit) {
  const uint32_t error = platform::files().get_last_error();
  unit->connection.last_os_error = error;
  if (error == platform::err::kHandleEof) return DIAG_END_OF_FILE;
  if (error == platform::err::kBrokenPipe && unit->connection.has(UNIT_STANDARD_INPUT)) return DIAG_END_OF_FILE;
  return DIAG_READ_ERROR;
}

// Reads until a terminator arrives. On success *found points at it in the
// buffer, whose first `*filled` bytes hold what was read.
int read_until_terminator(UnitBlock* unit, ReadMode mode, char terminator, uint64_t* filled,
                          char** found) {
  const platform::FileApi& files = platform::files();
  uint64_t read_size = mode == READ_DISK_CHUNKS ? unit->record.area_length : 1;
  uint64_t scanned = *filled;
  bool first = true;
  for (;;) {
    uint64_t want = mode == READ_BLOCKS ? unit->record.buffer_capacity - *filled : read_size;
    while (want == 0 || *filled + want > unit->record.buffer_capacity) {
      if (double_buffer(unit) != 0) {
        // A buffer that cannot grow still takes what room it has left; a full
        // one holds a record that cannot end (endless input such as /dev/zero).
        if (*filled >= unit->record.buffer_capacity) return DIAG_BUFFER_MEMORY;
        want = unit->record.buffer_capacity - *filled;
        break;
      }
      if (mode == READ_BLOCKS) want = unit->record.buffer_capacity - *filled;
    }

    files.set_last_error(platform::err::kSuccess);
    uint64_t got = 0;
    const bool ok = read_request(unit, unit->record.buffer + *filled, want, &got);
    // A console read cut short by a control event: let the thread that
    // handles the event run first.
    if ((first || !ok || mode != READ_BYTES) &&
        files.get_last_error() == platform::err::kOperationAborted) {
      platform::threads().sleep_ms(0);
    }
    first = false;
    if (!ok) {
      // The end of the input reported as a failed read (on Windows a pipe
      // whose writer has gone fails with ERROR_BROKEN_PIPE) ends a last line
      // without line end, as a read of 0 bytes does; only with nothing read
      // is it the end of the file.
      const int failed = read_failed(unit);
      if (failed != DIAG_END_OF_FILE || *filled == 0) return failed;
      got = 0;
    }

    if (got == 0 && *filled == 0) return DIAG_END_OF_FILE;
    *filled += got;
    // The input ended inside a line: the line is a record all the same. A
    // short read means that for a disk file or a console, unless it ended
    // with a line feed (a console's line, whose line feed a STREAM_CR unit
    // keeps as the first byte of its next record). A pipe read in blocks may
    // return part of a line with more to come, so there only the end of the
    // input counts.
    const char last = unit->record.buffer[*filled - 1];
    const bool short_read = got != 0 && got < want && last != '\n' &&
                            !(mode == READ_BLOCKS && unit->connection.file_type == platform::FILE_KIND_PIPE);
    if ((got == 0 || short_read) && last != terminator) {
      unit->record.buffer[(*filled)++] = terminator;
      unit->record.terminator_added = true;
    }

    char* hit = static_cast<char*>(std::memchr(unit->record.buffer + scanned, terminator, *filled - scanned));
    if (hit != nullptr) {
      *found = hit;
      return 0;
    }
    scanned = *filled;
    if (mode == READ_DISK_CHUNKS && got == want) {
      if (unit->record.buffer_capacity - *filled >= 2 * read_size) {
        read_size *= 2;
        unit->record.area_length = read_size;
      } else {
        // A buffer that cannot grow is used up by the reads that follow.
        (void)double_buffer(unit);
      }
    }
  }
}

}  // namespace

int get_record(UnitBlock* unit) {
  FileNode* node = unit->connection.file_node;
  if (node != nullptr && node->has(NODE_LINE_FEED_OWED)) {
    UnitBlock* owner = node->first_char_unit != nullptr ? node->first_char_unit : unit;
    if (write_bytes(owner, "\n", 1) < 0) return platform_error(unit, DIAG_WRITE_ERROR);
    node->set(NODE_LINE_FEED_OWED, false);
    node->set(NODE_LINE_OPEN, false);
    node->set(NODE_LINE_ENDED_BY_CR, false);
  }

  const char terminator = unit->connection.record_type() == STREAM_CR ? '\r' : '\n';
  char* record = nullptr;
  char* end = nullptr;
  char* kept = unit->record.read_ahead_present ? unit->record.next_record : nullptr;
  if (kept != nullptr && unit->record.unread_count != 0) {
    end = static_cast<char*>(std::memchr(kept, terminator, unit->record.unread_count));
  }
  if (end != nullptr) {
    record = kept;
    unit->record.unread_count -= static_cast<uint64_t>(end + 1 - kept);
    unit->record.next_record = end + 1;
  } else {
    uint64_t filled = kept != nullptr ? unit->record.unread_count : 0;
    if (filled != 0) std::memmove(unit->record.buffer, kept, static_cast<std::size_t>(filled));
    unit->record.next_record = nullptr;
    unit->record.unread_count = 0;
    unit->record.read_ahead_present = false;
    unit->record.terminator_added = false;

    const ReadMode mode = read_mode_of(unit);
    const int status = read_until_terminator(unit, mode, terminator, &filled, &end);
    if (status != 0) {
      // The previous record is gone with its buffer: an unread tail of it (a
      // lone control-Z, say) is never taken for what this read brought.
      unit->record.record_start = unit->record.cur = unit->record.record_limit = unit->record.buffer;
      return status;
    }
    record = unit->record.buffer;
    unit->record.next_record = end + 1;
    unit->record.unread_count = static_cast<uint64_t>(unit->record.buffer + filled - (end + 1));
    unit->record.read_ahead_present = true;

    if (mode == READ_DISK_CHUNKS && unit->record.unread_count != 0) {
      // Give the file back what lies behind the record; a terminator that was
      // supplied at the end was never in the file.
      const uint64_t back = unit->record.unread_count - (unit->record.terminator_added ? 1 : 0);
      if (back != 0) {
        if (!move_back(unit->connection.handle, back)) return platform_error(unit, DIAG_READ_ERROR);
        unit->connection.bytes_read -= back;
      }
      unit->record.unread_count = 0;
      unit->record.next_record = nullptr;
    }
  }

  unit->record.cur = record;
  unit->record.record_start = record;
  unit->record.record_limit = end;
  if ((unit->connection.record_type() == STREAM_LF || unit->connection.record_type() == STREAM_CRLF) && end > record &&
      end[-1] == '\r') {
    unit->record.record_limit = end - 1;
  }
  unit->record.pad_count = 0;
  // A record read is counted, the end-of-file key's record too.
  unit->connection.next_record_number += 1;
  if (unit->record.record_limit - record == 1 && record[0] == kControlZ) {
    return DIAG_END_OF_FILE;
  }
  return 0;
}

}  // namespace riroze
