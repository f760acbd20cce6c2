// The control block of one logical unit and the record shared by the units of
// one file.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/files.h"
#include "runtime/runtime_state.h"
#include "units/table/lock_record.h"

namespace riroze {

enum RecordType : uint8_t {
  FIXED = 1,
  VARIABLE = 2,
  SEGMENTED = 3,
  UNFORMATTED_VARIABLE = 4,
  STREAM = 5,
  STREAM_LF = 6,
  STREAM_CR = 7,
  STREAM_CRLF = 8,
};

enum CarriageControl : uint8_t {
  CARRIAGE_UNDECIDED = 0,
  FIRST_CHARACTER = 1,
  LIST = 2,
  NONE = 3,
};

// Device codes of device_code_of.
inline constexpr int64_t kDeviceOrdinaryFile = -1;
inline constexpr int64_t kDeviceStandardInput = 0;
inline constexpr int64_t kDeviceStandardOutput = 1;
inline constexpr int64_t kDeviceStandardError = 2;

struct FormatState;  // units/format.h
struct FileNode;
// The connection's word: the record type in its lowest byte, the carriage
// control in the next, the preconnection and the access kind in small fields
// above them, then one bit for each fact of the connection. Every fact of a
// connection is held here once; a statement tests several in one mask.
inline constexpr uint64_t kRecordTypeField = 0xFFu;        // RecordType
inline constexpr uint64_t kCarriageControlField = 0xFF00u;  // CarriageControl
inline constexpr int kPreconnectionShift = 16;
inline constexpr uint64_t kPreconnectionField = uint64_t{3} << kPreconnectionShift;
inline constexpr int kAccessShift = 18;
inline constexpr uint64_t kAccessField = uint64_t{7} << kAccessShift;  // UnitAccess

// How the records of a connection are reached: 0 before a connection.
enum UnitAccess : uint8_t {
  ACCESS_NONE = 0,
  ACCESS_SEQUENTIAL = 1,  // also with UNIT_APPEND
  ACCESS_DIRECT = 2,
  ACCESS_KEYED = 3,
  ACCESS_STREAM = 4,
};

enum ConnectionBit : int {
  UNIT_OPENED = 21,
  UNIT_READ_ONLY = 22,   // action READ
  UNIT_WRITE_ONLY = 23,  // action WRITE; neither: read and write
  // Form FORMATTED; an opened unit without it is unformatted.
  UNIT_FORMATTED = 24,
  // Completed records go straight to the platform, one write each with its
  // terminator (records_go_straight_out). Never set by hand: every change of
  // what it depends on decides it again (UnitConnection::set_word).
  UNIT_STRAIGHT_OUT = 25,
  // Records are gathered in the buffer and written when it fills.
  UNIT_BUFFERED = 26,
  // The first write cuts a disk file there.
  UNIT_TRUNCATE_AFTER_WRITE = 27,
  // What the handle is, decided whenever the handle is set (connection and
  // console switch) so that statements need not ask the platform each time:
  // standard output and a console (text-mode writes), standard input.
  UNIT_CONSOLE_OUTPUT = 28,
  UNIT_STANDARD_INPUT = 29,
  UNIT_PAD_ON = 30,          // input records shorter than a field are padded
  UNIT_MUST_EXIST = 31,      // opened as an existing file
  UNIT_APPEND = 32,          // access APPEND: sequential, at the file's end
  UNIT_RECL_DEFAULTED = 33,  // records may grow
  UNIT_SEEKABLE = 34,        // the handle is a disk file
  // The handle writes at the end of its file wherever its position is (it
  // was opened for appending): nothing of the file is ever cut through it.
  UNIT_APPENDS = 35,
  UNIT_CONSOLE_SWITCH = 36,  // named CON: the handle follows each statement's direction
};
constexpr uint64_t mode_bit(ConnectionBit bit) { return uint64_t{1} << bit; }

// Whether completed records of a connection word go straight out: a unit
// opened for formatted sequential output (not read-only), whose records
// their own terminator ends (STREAM_LF or STREAM_CRLF under LIST or NONE),
// not buffered, no file cut pending.
inline constexpr uint64_t kStraightOutTested = kRecordTypeField | kCarriageControlField | kAccessField |
                                               mode_bit(UNIT_OPENED) | mode_bit(UNIT_READ_ONLY) |
                                               mode_bit(UNIT_FORMATTED) | mode_bit(UNIT_BUFFERED) |
                                               mode_bit(UNIT_TRUNCATE_AFTER_WRITE);
constexpr bool word_goes_straight_out(uint64_t word) {
  const uint64_t type = word & kRecordTypeField;
  const uint64_t control = (word & kCarriageControlField) >> 8;
  constexpr uint64_t kWanted =
      mode_bit(UNIT_OPENED) | mode_bit(UNIT_FORMATTED) | uint64_t{ACCESS_SEQUENTIAL} << kAccessShift;
  constexpr uint64_t kBits = kStraightOutTested & ~(kRecordTypeField | kCarriageControlField);
  return (type == STREAM_LF || type == STREAM_CRLF) && (control == LIST || control == NONE) &&
         (word & kBits) == kWanted;
}

// What word_goes_straight_out reads of the word, and the bit it decides.
inline constexpr uint64_t kStraightOutInputs = kStraightOutTested | mode_bit(UNIT_STRAIGHT_OUT);

// The marks of a file node, bits of its `marks` byte.
enum NodeMark : int {
  NODE_OUTPUT_PENDING = 0,  // an output record waits (non-advancing output)
  NODE_INPUT_PENDING = 1,   // an input record waits
  NODE_LINE_FEED_OWED = 2,
  NODE_LINE_OPEN = 3,
  NODE_LINE_ENDED_BY_CR = 4,
};
constexpr uint8_t node_bit(NodeMark mark) { return static_cast<uint8_t>(1u << mark); }

// The NodeMark bits of a file node. The units of one file may run statements
// on different threads, each holding only its own unit, and change different
// marks: each change is one atomic operation on the byte, so that none undoes
// another's (relaxed, as the separate fields they replace were plain).
struct NodeMarks {
  std::atomic<uint8_t> word{0};
  NodeMarks() = default;
  NodeMarks(const NodeMarks& other) : word(other.bits()) {}
  NodeMarks& operator=(const NodeMarks& other) {
    word.store(other.bits(), std::memory_order_relaxed);
    return *this;
  }
  uint8_t bits() const { return word.load(std::memory_order_relaxed); }
  void set(NodeMark mark, bool on) {
    if (on) {
      word.fetch_or(node_bit(mark), std::memory_order_relaxed);
    } else {
      word.fetch_and(static_cast<uint8_t>(~node_bit(mark)), std::memory_order_relaxed);
    }
  }
};

// What the connection set up: the file, its handle and its attributes, and the
// unit's position in it. All zero but the handle (kInvalidHandle) and
// `preconnection` is an unconnected unit.
struct UnitConnection {
  // Owned, NUL-terminated, in the platform's name form (files.h); reports
  // show it through display_name. Null when none.
  char* file_name;
  uint16_t file_name_length;
  FileNode* file_node;
  platform::Handle handle;  // kInvalidHandle when none
  uint32_t last_os_error;
  int64_t device_code;
  uint8_t file_type;  // platform::FileType of the handle

  FormatState* format_state;
  uint64_t recl;
  int32_t organisation;  // 3 by file name, 1 by device name
  uint64_t block_size;   // 0 means 131072
  // The record type, the carriage control, the preconnection, the access
  // kind and every ConnectionBit, in one word (above); through the accessors.
  uint64_t mode;

  uint64_t next_record_number;
  uint64_t bytes_written;
  uint64_t bytes_read;

  uint8_t record_type() const { return static_cast<uint8_t>(mode & kRecordTypeField); }
  uint8_t carriage_control() const { return static_cast<uint8_t>((mode & kCarriageControlField) >> 8); }
  // 0 not preconnected, 1 default connection pending, 2 from the environment.
  uint8_t preconnection() const { return static_cast<uint8_t>((mode & kPreconnectionField) >> kPreconnectionShift); }
  UnitAccess access() const { return static_cast<UnitAccess>((mode & kAccessField) >> kAccessShift); }
  bool has(ConnectionBit bit) const { return (mode & mode_bit(bit)) != 0; }

  void set_record_type(uint8_t type) { set_word((mode & ~kRecordTypeField) | type); }
  void set_carriage_control(uint8_t control) {
    set_word((mode & ~kCarriageControlField) | static_cast<uint64_t>(control) << 8);
  }
  void set_preconnection(uint8_t kind) {
    const uint64_t field = static_cast<uint64_t>(kind) << kPreconnectionShift & kPreconnectionField;
    set_word((mode & ~kPreconnectionField) | field);
  }
  void set_access(UnitAccess kind) {
    set_word((mode & ~kAccessField) | (static_cast<uint64_t>(kind) << kAccessShift & kAccessField));
  }
  void set(ConnectionBit bit, bool on) {
    const uint64_t word = on ? mode | mode_bit(bit) : mode & ~mode_bit(bit);
    if ((mode_bit(bit) & kStraightOutInputs) != 0) {
      set_word(word);
    } else {
      mode = word;
    }
  }
  // Every change of the word that UNIT_STRAIGHT_OUT depends on passes here,
  // which decides the bit again.
  void set_word(uint64_t word) {
    word &= ~mode_bit(UNIT_STRAIGHT_OUT);
    mode = word_goes_straight_out(word) ? word | mode_bit(UNIT_STRAIGHT_OUT) : word;
  }
};

// The record buffer and the place of the current record in it.
struct RecordCursor {
  char* buffer;  // owned, from std::malloc: a long record reallocates it
  uint64_t buffer_capacity;
  uint64_t area_length;
  char* cur;
  char* pending_output;
  char* record_limit;
  char* record_start;
  char* record_high;
  char* next_record;
  uint64_t unread_count;
  uint64_t pad_count;  // blanks supplied by padding in this record
  bool read_ahead_present, output_waiting;
  bool terminator_added;  // get_record supplied a missing line end
  // The current output record was begun for a unit whose records go
  // straight out, at the buffer's start: its completion sends it as it is.
  bool goes_straight_out;
  // Such a record may hold an LF of its own: an item brought one, or bytes
  // were appended unseen. Without one, a console's text writer need not
  // look for LFs.
  bool lf_inside;
};

// What the statement in progress asked for.
struct StatementMarks {
  // Handler marks of the current statement (copied from its flags word).
  bool error_handler, end_handler, eor_handler, silent_conversion;
  bool closing_at_exit;
  // The statement's message variable, filled with the diagnostic's text when
  // the statement fails (cut, or padded with blanks); null when it has none.
  char* message_variable;
  uint64_t message_length;
};

struct UnitBlock {
  // The lock of a block in a hash chain; the units in the fixed slots are
  // locked through their slot instead.
  LockRecord lock;
  // Threads that found this block in its hash chain and wait for its lock.
  std::atomic<uint32_t> lock_waiters;
  void* async_control;  // always null here
  UnitBlock* hash_next;
  int32_t unit_number;
  bool static_block;  // one of the seven preconnected blocks: never freed
  // The lock of the fixed slot that holds the block (units -5 to 99), which
  // the end of a statement releases; null for a block of a hash chain.
  LockRecord* slot_lock;

  // The statement in progress.
  uint64_t* statement;  // the caller's statement block
  int32_t statement_kind;
  uint64_t connection_flags;  // the flags word of the statement that connects

  // Emptied together when a connection fails and when the unit is released
  // at exit (clear_connection_fields); everything above outlives them.
  UnitConnection connection;
  RecordCursor record;
  StatementMarks marks;
};

// The file-node record shared by the formatted units of one file name.
struct FileNode {
  FileNode* next;
  FileNode* prev;
  char* name;
  UnitBlock* pending_unit;       // the unit that left an output record unfinished
  UnitBlock* first_char_unit;    // the unit that last wrote under FIRST_CHARACTER
  uint32_t bucket;
  uint32_t ref_count;
  NodeMarks marks;

  bool has(NodeMark mark) const { return (marks.bits() & node_bit(mark)) != 0; }
  void set(NodeMark mark, bool on) { marks.set(mark, on); }
};

}  // namespace riroze
