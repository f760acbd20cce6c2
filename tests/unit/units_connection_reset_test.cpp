// Emptying a block's connection: every field a connection or a statement on
// it sets goes back to zero (the handle to invalid, a preconnected block to its
// pending default), and the lock, the chain link, the unit number, the
// statement link and the static mark stay as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <utility>

#include "units/unit_table.h"

namespace {

using riroze::UnitBlock;

char g_bytes[16];
uint64_t g_statement[2];
riroze::FormatState* const kFormatState = reinterpret_cast<riroze::FormatState*>(g_bytes + 1);
riroze::FileNode* const kFileNode = reinterpret_cast<riroze::FileNode*>(g_bytes + 2);
UnitBlock* const kNextBlock = reinterpret_cast<UnitBlock*>(g_bytes + 3);
void* const kMutex = g_bytes + 4;
void* const kAsyncControl = g_bytes + 5;
void on_signal(int) {}

// Gives every field of the block a value other than its reset value.
void fill_every_field(UnitBlock& u, bool is_static) {
  u.lock_mutex = kMutex;
  u.lock_word.store(1);
  u.owner_thread = 77;
  u.held = 1;
  u.lock_hold = {true, true, on_signal, SIG_IGN};
  u.lock_waiters.store(3);
  u.async_control = kAsyncControl;
  u.hash_next = kNextBlock;

  u.buffer = g_bytes;
  u.cur = g_bytes + 6;
  u.pending_output = g_bytes + 7;
  u.record_limit = g_bytes + 8;
  u.record_start = g_bytes + 9;
  u.record_high = g_bytes + 10;
  u.next_record = g_bytes + 11;
  u.format_state = kFormatState;
  u.file_name = g_bytes + 12;
  u.file_name_length = 7;
  u.statement = g_statement;
  u.file_node = kFileNode;
  u.unread_count = 11;
  u.next_record_number = 12;
  u.bytes_written = 13;
  u.bytes_read = 14;
  u.handle = 15;
  u.last_os_error = 16;
  u.buffer_capacity = 17;
  u.area_length = 18;
  u.recl = 19;
  u.unit_number = 1234;
  u.organisation = 3;
  u.block_size = 20;
  u.device_code = -4;
  u.record_type = riroze::STREAM_CRLF;
  u.carriage_control = riroze::LIST;
  u.file_type = 2;
  u.preconnection = 2;
  u.opened = u.read_only = u.write_only = u.formatted = u.unformatted = u.must_exist = true;
  u.sequential = u.append = u.direct = u.keyed = u.stream = true;
  u.recl_defaulted = u.seekable = u.buffered = u.pad_on = u.console_switch = true;
  u.static_block = is_static;
  u.is_console_output = u.is_standard_input = true;
  u.read_ahead_present = u.output_waiting = u.truncate_after_write = u.closing_at_exit = true;
  u.terminator_added = true;
  u.error_handler = u.end_handler = u.eor_handler = u.silent_conversion = true;
  u.message_variable = g_bytes + 13;
  u.message_length = 21;
  u.statement_kind = riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT;
  u.connection_flags = 0x0123456789ABCDEFu;
  u.pad_count = 22;
}

TEST(UnitsConnectionReset, EmptiesTheConnectionAndKeepsTheLockAndTheUnit) {
  for (const bool is_static : {false, true}) {
    SCOPED_TRACE(is_static ? "static block" : "allocated block");
    UnitBlock u{};
    fill_every_field(u, is_static);

    riroze::clear_connection_fields(&u);

    // Kept.
    EXPECT_EQ(kMutex, u.lock_mutex);
    EXPECT_EQ(1u, u.lock_word.load());
    EXPECT_EQ(77u, u.owner_thread);
    EXPECT_EQ(1u, u.held);
    EXPECT_TRUE(u.lock_hold.mutex_owned);
    EXPECT_TRUE(u.lock_hold.signals_ignored);
    EXPECT_EQ(&on_signal, u.lock_hold.saved_interrupt);
    EXPECT_EQ(SIG_IGN, u.lock_hold.saved_abort);
    EXPECT_EQ(3u, u.lock_waiters.load());
    EXPECT_EQ(kAsyncControl, u.async_control);
    EXPECT_EQ(kNextBlock, u.hash_next);
    EXPECT_EQ(1234, u.unit_number);
    EXPECT_EQ(is_static, u.static_block);
    EXPECT_EQ(g_statement, u.statement);
    EXPECT_EQ(riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, u.statement_kind);
    EXPECT_EQ(0x0123456789ABCDEFu, u.connection_flags);

    // Set to what an unconnected block holds.
    EXPECT_EQ(riroze::platform::kInvalidHandle, u.handle);
    EXPECT_EQ(is_static ? 1 : 0, u.preconnection);

    // Emptied.
    const std::pair<const char*, bool> emptied[] = {
        {"buffer", u.buffer == nullptr},
        {"cur", u.cur == nullptr},
        {"pending_output", u.pending_output == nullptr},
        {"record_limit", u.record_limit == nullptr},
        {"record_start", u.record_start == nullptr},
        {"record_high", u.record_high == nullptr},
        {"next_record", u.next_record == nullptr},
        {"format_state", u.format_state == nullptr},
        {"file_name", u.file_name == nullptr},
        {"file_name_length", u.file_name_length == 0},
        {"file_node", u.file_node == nullptr},
        {"unread_count", u.unread_count == 0},
        {"next_record_number", u.next_record_number == 0},
        {"bytes_written", u.bytes_written == 0},
        {"bytes_read", u.bytes_read == 0},
        {"last_os_error", u.last_os_error == 0},
        {"buffer_capacity", u.buffer_capacity == 0},
        {"area_length", u.area_length == 0},
        {"recl", u.recl == 0},
        {"organisation", u.organisation == 0},
        {"block_size", u.block_size == 0},
        {"device_code", u.device_code == 0},
        {"record_type", u.record_type == 0},
        {"carriage_control", u.carriage_control == 0},
        {"file_type", u.file_type == 0},
        {"opened", !u.opened},
        {"read_only", !u.read_only},
        {"write_only", !u.write_only},
        {"formatted", !u.formatted},
        {"unformatted", !u.unformatted},
        {"must_exist", !u.must_exist},
        {"sequential", !u.sequential},
        {"append", !u.append},
        {"direct", !u.direct},
        {"keyed", !u.keyed},
        {"stream", !u.stream},
        {"recl_defaulted", !u.recl_defaulted},
        {"seekable", !u.seekable},
        {"buffered", !u.buffered},
        {"pad_on", !u.pad_on},
        {"console_switch", !u.console_switch},
        {"is_console_output", !u.is_console_output},
        {"is_standard_input", !u.is_standard_input},
        {"read_ahead_present", !u.read_ahead_present},
        {"output_waiting", !u.output_waiting},
        {"truncate_after_write", !u.truncate_after_write},
        {"closing_at_exit", !u.closing_at_exit},
        {"terminator_added", !u.terminator_added},
        {"error_handler", !u.error_handler},
        {"end_handler", !u.end_handler},
        {"eor_handler", !u.eor_handler},
        {"silent_conversion", !u.silent_conversion},
        {"message_variable", u.message_variable == nullptr},
        {"message_length", u.message_length == 0},
        {"pad_count", u.pad_count == 0},
    };
    for (const auto& field : emptied) EXPECT_TRUE(field.second) << field.first << " is not emptied";
  }
}

}  // namespace
