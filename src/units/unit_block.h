// The control block of one logical unit, the table that finds and locks it,
// and the record shared by the units of one file.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/runtime.h"
#include "platform/files.h"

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

// Statement kinds passed to find_unit.
enum StatementKind : int32_t {
  STATEMENT_FORMATTED_SEQUENTIAL_INPUT = 1,
  STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT = 5,
  STATEMENT_EXIT_WALK = 100,
};

// Dispositions of a failing unit in io_error_return.
enum UnitDisposalMode : int32_t {
  DISPOSE_KEEP = 0,
  DISPOSE_RELEASE = 1,
  DISPOSE_RESET_CONNECTION = 2,
  DISPOSE_CLOSE = 3,
};

// Device codes of device_code_of.
inline constexpr int64_t DEVICE_ORDINARY_FILE = -1;
inline constexpr int64_t DEVICE_STANDARD_INPUT = 0;
inline constexpr int64_t DEVICE_STANDARD_OUTPUT = 1;
inline constexpr int64_t DEVICE_STANDARD_ERROR = 2;

struct FormatState;  // units/format.h
struct FileNode;

// What taking a unit or slot lock did, so that its release undoes exactly
// that even when the reentrancy mode has changed in between (the exit handler
// switches to asynchronous mode while another thread may hold a unit).
struct LockHold {
  bool mutex_owned;      // the lock's mutex was waited for and is owned
  bool signals_ignored;  // interrupt and abort were set to ignore
  void (*saved_interrupt)(int);
  void (*saved_abort)(int);
};

struct UnitBlock {
  void* lock_mutex;  // units outside the fixed slots
  LockWord lock_word;
  uint32_t owner_thread;  // 0xFFFFFFFF when none
  uint32_t held;
  LockHold lock_hold;  // how the per-unit lock was taken
  // Threads that found this block in its hash chain and wait for its lock.
  std::atomic<uint32_t> lock_waiters;
  void* async_control;  // always null here
  UnitBlock* hash_next;

  char* buffer;  // owned, from std::malloc: a long record reallocates it
  char* cur;
  char* pending_output;
  char* record_limit;
  char* record_start;
  char* record_high;
  char* next_record;

  FormatState* format_state;
  char* file_name;  // owned, NUL-terminated; null when none
  uint16_t file_name_length;
  uint64_t* statement;  // the caller's statement block
  FileNode* file_node;

  uint64_t unread_count;
  uint64_t next_record_number;
  uint64_t bytes_written;
  uint64_t bytes_read;

  platform::Handle handle;  // kInvalidHandle when none
  uint32_t last_os_error;

  uint64_t buffer_capacity;
  uint64_t area_length;
  uint64_t recl;
  int32_t unit_number;
  int32_t organisation;  // 3 by file name, 1 by device name
  uint64_t block_size;   // 0 means 131072
  int64_t device_code;
  uint8_t record_type;       // RecordType
  uint8_t carriage_control;  // CarriageControl
  uint8_t file_type;         // platform::FileType of the handle
  uint8_t preconnection;     // 0 none, 1 default pending, 2 from the environment

  // Flags of the connection.
  bool opened, read_only, write_only, formatted, unformatted, must_exist;
  bool sequential, append, direct, keyed, stream;
  bool recl_defaulted, seekable, buffered, pad_on, console_switch;
  bool static_block;  // one of the seven preconnected blocks: never freed
  // What the handle is, decided whenever the handle is set (connection and
  // console switch) so that statements need not ask the platform each time.
  bool is_console_output;  // the standard output handle and a console: text-mode writes
  bool is_standard_input;  // the standard input handle

  // Flags of the statement.
  bool read_ahead_present, output_waiting, truncate_after_write, closing_at_exit;
  bool terminator_added;  // get_record supplied a missing line end
  // Handler marks of the current statement (copied from its flags word).
  bool error_handler, end_handler, eor_handler, silent_conversion;
  // The statement's message variable, filled with the diagnostic's text when
  // the statement fails (cut, or padded with blanks); null when it has none.
  char* message_variable;
  uint64_t message_length;

  int32_t statement_kind;
  uint64_t connection_flags;  // the flags word of the statement that connects
  uint64_t pad_count;         // blanks supplied by padding in this record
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
  bool output_pending, input_pending;
  bool line_feed_owed, line_open, line_ended_by_cr;
};

inline constexpr int UNIT_FIXED_SLOTS = 105;   // units -5 to 99
inline constexpr int UNIT_HASH_BUCKETS = 521;  // every other unit number
inline constexpr int UNIT_TABLE_SLOTS = 626;
inline constexpr int FILE_NODE_BUCKETS = 521;
inline constexpr uint32_t NO_THREAD = 0xFFFFFFFFu;

// ---- unit table (unit_table.cpp) ----

// Enters the seven static blocks (-4, -3, -2, -1, 0, 5, 6) in their slots.
void preconnect_units();
// 0 with *out held, or 40, 41, 152, 32.
int find_unit(int32_t unit, int32_t kind, uint64_t* statement, UnitBlock** out);
// Ends the statement: the unit's lock is released.
void release_unit(UnitBlock* unit);
void attach_file_node(UnitBlock* unit);
void detach_file_node(UnitBlock* unit);
// 0 or a diagnostic number (28).
int close_unit(UnitBlock* unit);
// The exit-time walk: result 0 with *unit held (or null with *new_cursor -1
// at the end), 40, 152 or 2 (stall guard).
int next_unit_at_exit(int32_t cursor, UnitBlock** unit, int32_t* new_cursor);
// The cursor of the walk moved past the fixed slots after `cursor` that are
// empty or hold a preconnected block that nothing has connected: such a block
// needs no close and no release.
int32_t cursor_past_untouched_blocks(int32_t cursor);
// Releases a unit after its close at exit: a preconnected block goes back to
// preconnection 1, any other block is freed. 0, or non-zero on failure.
int release_unit_at_exit(UnitBlock* unit);
// Resets every lock of the lock tables (final step of exit_handler).
void reset_unit_locks();
// The unit's name as reports show it: its file name, or "Unknown" in quotes.
const char* unit_display_name(const UnitBlock* unit);

// Sets is_console_output and is_standard_input from the unit's handle and
// file type and the process's standard handles (record_buffer.cpp).
void note_standard_handle(UnitBlock* unit);

// ---- format state allocation (format.cpp) ----
// The format state of a formatted unit, allocated once at connection; null
// without memory.
FormatState* allocate_format_state();
void free_format_state(FormatState* state);

// ---- implicit connection (connect.cpp) ----
int connect_implicitly(UnitBlock* unit, const char* access, const char* status,
                       const char* form);
// Returns the block to its unconnected state (failed connection, mode 2).
void reset_unit_connection(UnitBlock* unit);

// ---- format state (format.cpp) ----
// A zero-filled format state for a formatted unit, allocated once at its
// connection; null without memory. Released with free_format_state at close.
FormatState* allocate_format_state();
void free_format_state(FormatState* state);

// ---- record output (write.cpp) ----
int32_t write_formatted_sequential(uint64_t* statement, int32_t unit, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format);
// Begins an output record at the end of waiting output (0, or 38 when leaving
// input mode fails).
int begin_record(UnitBlock* unit);
// Appends bytes to the current output record at cur, growing the area when
// needed (0, or 66 when the record cannot grow).
int append_record_bytes(UnitBlock* unit, const char* data, uint64_t len);
int complete_record(UnitBlock* unit);
// 1 written or kept, 0 ignored failure, -1 failed (error still current).
int write_bytes(UnitBlock* unit, const char* data, uint64_t len);
int grow_record(UnitBlock* unit, uint64_t extra);

// ---- record input (read.cpp) ----
int32_t read_formatted_sequential(uint64_t* statement, int32_t unit, uint64_t flags,
                                  const uint8_t* items, const uint64_t* item_block,
                                  const uint32_t* format);
int get_record(UnitBlock* unit);

}  // namespace riroze
