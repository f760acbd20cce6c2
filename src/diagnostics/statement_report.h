// The report helpers that a record statement's failure path uses beside
// issue_diagnostic: the statement's message variable, the system's text for a
// failed platform call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze::diag {

// The statement's message variable that the next composition fills.
void set_message_target(char* address, std::size_t length);
void clear_message_target();
void fill_message_target(const char* text);
// Copies `text` into `dest` of `length` bytes: cut, or padded with blanks.
void fill_blank_padded(char* dest, std::size_t length, const char* text);

// "riroze: <text>" on the error stream for a system error code; row 504 when
// the system has no text for it.
void write_system_error_line(uint32_t code);

}  // namespace riroze::diag
