// Emptying a block's connection: every field a connection or a statement on
// it sets goes back to zero (the handle to invalid, a preconnected block to its
// pending default), and the lock, the chain link, the unit number, the
// statement link and the static mark stay as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <utility>

#include "units/table/unit_table.h"

namespace {

using riroze::UnitBlock;

// Each pointer field is given its own offset into these bytes, from 0 to 13, so the addresses are
// non-null and differ from one another. The test only compares them and reads nothing through
// them, which is why the casts to unrelated types below need no real objects behind them.
char g_bytes[16];
uint64_t g_statement[2];
riroze::FormatState* const kFormatState = reinterpret_cast<riroze::FormatState*>(g_bytes + 1);
riroze::FileNode* const kFileNode = reinterpret_cast<riroze::FileNode*>(g_bytes + 2);
UnitBlock* const kNextBlock = reinterpret_cast<UnitBlock*>(g_bytes + 3);
void* const kMutex = g_bytes + 4;
void* const kAsyncControl = g_bytes + 5;
// Gives the saved interrupt handler an address other than SIG_IGN, which is stored as the saved
// abort handler. With two different values, a mix-up of the two kept handlers would fail the
// checks.
void on_signal(int) {}

// Gives every field of the block a value other than its reset value.
void fill_every_field(UnitBlock& u, bool is_static) {
  u.lock.mutex = kMutex;
  u.lock.lock_word.store(1);
  u.lock.holder.store(77);
  u.lock.held.store(1);
  // The four values are, in order, the mutex-owned mark, the signals-ignored mark, the saved
  // interrupt handler and the saved abort handler. The test reads them back one by one after the
  // reset.
  u.lock.hold.store({true, true, on_signal, SIG_IGN});
  u.lock_waiters.store(3);
  u.async_control = kAsyncControl;
  u.hash_next = kNextBlock;

  // The record pointers take offsets 0 and 6 to 11. They need not form a sensible buffer layout,
  // because after the reset the test asks only whether each one is null.
  u.record.buffer = g_bytes;
  u.record.cur = g_bytes + 6;
  u.record.pending_output = g_bytes + 7;
  u.record.record_limit = g_bytes + 8;
  u.record.record_start = g_bytes + 9;
  u.record.record_high = g_bytes + 10;
  u.record.next_record = g_bytes + 11;
  u.connection.format_state = kFormatState;
  u.connection.file_name = g_bytes + 12;
  u.connection.file_name_length = 7;
  // Set among the connection's fields but belongs to the kept group, together with the statement
  // kind and the flags word set further down.
  u.statement = g_statement;
  u.connection.file_node = kFileNode;
  u.record.unread_count = 11;
  u.connection.next_record_number = 12;
  u.connection.bytes_written = 13;
  u.connection.bytes_read = 14;
  u.connection.handle = 15;
  u.connection.last_os_error = 16;
  u.record.buffer_capacity = 17;
  u.record.area_length = 18;
  u.connection.recl = 19;
  u.unit_number = 1234;
  u.connection.organisation = 3;
  u.connection.block_size = 20;
  u.connection.device_code = -4;
  u.connection.set_record_type(riroze::STREAM_CRLF);
  u.connection.set_carriage_control(riroze::LIST);
  u.connection.file_type = 2;
  // The value 2 is neither of the two possible results of the reset, 1 for a static block and 0
  // for an allocated one, so in both passes the field has to change for the check to hold.
  u.connection.set_preconnection(2);
  // UNIT_STRAIGHT_OUT is not in this list because the connection decides that bit itself from the
  // record type, the carriage control, the access and several of the bits set here. A new
  // independent connection bit needs an entry here and one in the table of emptied fields, or its
  // reset goes untested.
  for (const riroze::ConnectionBit bit :
       {riroze::UNIT_OPENED, riroze::UNIT_READ_ONLY, riroze::UNIT_WRITE_ONLY, riroze::UNIT_FORMATTED,
        riroze::UNIT_BUFFERED, riroze::UNIT_TRUNCATE_AFTER_WRITE, riroze::UNIT_CONSOLE_OUTPUT,
        riroze::UNIT_STANDARD_INPUT, riroze::UNIT_PAD_ON, riroze::UNIT_MUST_EXIST, riroze::UNIT_APPEND,
        riroze::UNIT_RECL_DEFAULTED, riroze::UNIT_SEEKABLE, riroze::UNIT_APPENDS, riroze::UNIT_CONSOLE_SWITCH}) {
    u.connection.set(bit, true);
  }
  // The access is a field with several values rather than a single bit, so it has its own setter
  // and is checked against ACCESS_NONE afterwards.
  u.connection.set_access(riroze::ACCESS_DIRECT);
  // Comes from the caller because it selects the preconnection value that the reset must leave
  // behind.
  u.static_block = is_static;
  u.record.read_ahead_present = u.record.output_waiting = u.marks.closing_at_exit = true;
  u.record.terminator_added = true;
  u.marks.error_handler = u.marks.end_handler = u.marks.eor_handler = u.marks.silent_conversion = true;
  u.marks.message_variable = g_bytes + 13;
  u.marks.message_length = 21;
  u.statement_kind = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;
  // All eight bytes are non-zero and different, so clearing or moving even one part of this kept
  // word would show.
  u.connection_flags = 0x0123456789ABCDEFu;
  u.record.pad_count = 22;
}

// Runs the same fill, reset and checks on a static and on an allocated block, since the
// preconnection value is the one result that differs between them. A field added to the block
// needs a non-zero value in the fill and a check in either the kept or the emptied group.
TEST(UnitsConnectionReset, EmptiesTheConnectionAndKeepsTheLockAndTheUnit) {
  for (const bool is_static : {false, true}) {
    SCOPED_TRACE(is_static ? "static block" : "allocated block");
    // A new block for each pass, so nothing left by the static pass can reach the allocated one.
    UnitBlock u{};
    fill_every_field(u, is_static);

    riroze::clear_connection_fields(&u);

    // Kept.
    EXPECT_EQ(kMutex, u.lock.mutex);
    // The lock values were filled as non-zero, so a reset that simply zeroed the whole block would
    // fail here.
    EXPECT_EQ(1u, u.lock.lock_word.load());
    EXPECT_EQ(77u, u.lock.holder.load());
    EXPECT_EQ(1u, u.lock.held.load());
    EXPECT_TRUE(u.lock.hold.mutex_owned.load());
    EXPECT_TRUE(u.lock.hold.signals_ignored.load());
    EXPECT_EQ(&on_signal, u.lock.hold.saved_interrupt.load());
    EXPECT_EQ(SIG_IGN, u.lock.hold.saved_abort.load());
    EXPECT_EQ(3u, u.lock_waiters.load());
    EXPECT_EQ(kAsyncControl, u.async_control);
    // Losing this link would cut the blocks behind this one off the chain.
    EXPECT_EQ(kNextBlock, u.hash_next);
    EXPECT_EQ(1234, u.unit_number);
    EXPECT_EQ(is_static, u.static_block);
    EXPECT_EQ(g_statement, u.statement);
    EXPECT_EQ(riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, u.statement_kind);
    EXPECT_EQ(0x0123456789ABCDEFu, u.connection_flags);

    // Set to what an unconnected block holds.
    EXPECT_EQ(riroze::platform::kInvalidHandle, u.connection.handle);
    // Static blocks go back to 1 and allocated ones to 0, both different from the 2 that was
    // filled in.
    EXPECT_EQ(is_static ? 1 : 0, u.connection.preconnection());

    // Emptied.
    const std::pair<const char*, bool> emptied[] = {
        {"buffer", u.record.buffer == nullptr},
        {"cur", u.record.cur == nullptr},
        {"pending_output", u.record.pending_output == nullptr},
        {"record_limit", u.record.record_limit == nullptr},
        {"record_start", u.record.record_start == nullptr},
        {"record_high", u.record.record_high == nullptr},
        {"next_record", u.record.next_record == nullptr},
        {"format_state", u.connection.format_state == nullptr},
        {"file_name", u.connection.file_name == nullptr},
        {"file_name_length", u.connection.file_name_length == 0},
        {"file_node", u.connection.file_node == nullptr},
        {"unread_count", u.record.unread_count == 0},
        {"next_record_number", u.connection.next_record_number == 0},
        {"bytes_written", u.connection.bytes_written == 0},
        {"bytes_read", u.connection.bytes_read == 0},
        {"last_os_error", u.connection.last_os_error == 0},
        {"buffer_capacity", u.record.buffer_capacity == 0},
        {"area_length", u.record.area_length == 0},
        {"recl", u.connection.recl == 0},
        {"organisation", u.connection.organisation == 0},
        {"block_size", u.connection.block_size == 0},
        {"device_code", u.connection.device_code == 0},
        {"record_type", u.connection.record_type() == 0},
        {"carriage_control", u.connection.carriage_control() == 0},
        {"file_type", u.connection.file_type == 0},
        {"opened", !u.connection.has(riroze::UNIT_OPENED)},
        {"read_only", !u.connection.has(riroze::UNIT_READ_ONLY)},
        {"write_only", !u.connection.has(riroze::UNIT_WRITE_ONLY)},
        {"formatted", !u.connection.has(riroze::UNIT_FORMATTED)},
        {"must_exist", !u.connection.has(riroze::UNIT_MUST_EXIST)},
        {"access", u.connection.access() == riroze::ACCESS_NONE},
        {"append", !u.connection.has(riroze::UNIT_APPEND)},
        {"recl_defaulted", !u.connection.has(riroze::UNIT_RECL_DEFAULTED)},
        {"seekable", !u.connection.has(riroze::UNIT_SEEKABLE)},
        {"appends", !u.connection.has(riroze::UNIT_APPENDS)},
        {"buffered", !u.connection.has(riroze::UNIT_BUFFERED)},
        {"pad_on", !u.connection.has(riroze::UNIT_PAD_ON)},
        {"console_switch", !u.connection.has(riroze::UNIT_CONSOLE_SWITCH)},
        {"is_console_output", !u.connection.has(riroze::UNIT_CONSOLE_OUTPUT)},
        {"is_standard_input", !u.connection.has(riroze::UNIT_STANDARD_INPUT)},
        {"read_ahead_present", !u.record.read_ahead_present},
        {"output_waiting", !u.record.output_waiting},
        {"truncate_after_write", !u.connection.has(riroze::UNIT_TRUNCATE_AFTER_WRITE)},
        {"straight_out", !u.connection.has(riroze::UNIT_STRAIGHT_OUT)},
        {"closing_at_exit", !u.marks.closing_at_exit},
        {"terminator_added", !u.record.terminator_added},
        {"error_handler", !u.marks.error_handler},
        {"end_handler", !u.marks.end_handler},
        {"eor_handler", !u.marks.eor_handler},
        {"silent_conversion", !u.marks.silent_conversion},
        {"message_variable", u.marks.message_variable == nullptr},
        {"message_length", u.marks.message_length == 0},
        {"pad_count", u.record.pad_count == 0},
    };
    // The conditions were evaluated when the table was built, after the reset. EXPECT_TRUE does
    // not stop at the first failure, so a single run names every field that was left set.
    for (const auto& field : emptied) EXPECT_TRUE(field.second) << field.first << " is not emptied";
  }
}

}  // namespace
