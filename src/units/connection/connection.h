// The connection of a unit: the request that open_connection carries out, the
// default name of a unit, and the open of a file by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "runtime/environment_variables.h"
#include "units/table/unit_block.h"

namespace riroze {

// The connection keywords that connect_implicitly gives; null means "not
// given". Every other keyword (file name, record type, record length, ...)
// takes its default.
struct ConnectionRequest {
  const char* action;  // "READ", "WRITE", or none: read and write
  const char* access;  // "SEQUENTIAL"
  const char* status;  // "OLD", "UNKNOWN"
  const char* form;    // "FORMATTED"
  const char* pad;     // "YES", "NO"
};

// The longest name of a unit, in characters as the platform counts them
// (platform::FileApi::name_prefix_length), and room for it in bytes: up to
// three bytes a character in the name form, UTF-8 on Windows (four for a pair
// of UTF-16 surrogates, which count as two).
inline constexpr std::size_t kUnitNameMax = 256;
inline constexpr std::size_t kUnitNameBytes = 3 * kUnitNameMax;

// The outcome of resolve_default_name.
struct DefaultName {
  char text[kUnitNameBytes + 1];  // the name, NUL-terminated
  platform::Handle handle;       // the standard handle taken, when not by name
  bool by_name;                  // the unit is opened by name
};

// 0 and the unit's name with its handle or the open-by-name flag, or 43 when
// the name is longer than 256 characters (its first 256 are in out->text) or
// the variable's value too long to be read (out->text empty), or 41 without
// memory. The name is in the platform's name form (files.h), which reports
// show through platform::FileApi::display_name. Blanks around a given name
// are dropped (trim_name_blanks).
int resolve_default_name(UnitBlock* unit, DefaultName* out);

// The connection of a unit at its first statement: the pending default of a
// preconnected unit, then open_connection. 0 or a diagnostic number.
int connect_implicitly(UnitBlock* unit, const char* access, const char* status,
                       const char* form);
// Returns the block to its unconnected state (failed connection, mode 2)
// (close_unit.cpp).
void reset_unit_connection(UnitBlock* unit);

// Carries out a connection request on a unit that is not opened: 0 with the
// unit opened, or a diagnostic number (9, 10, 29, 30, 41, 42, 43, 99, 106, 107)
// with the name already stored in the block for the report.
int open_connection(const ConnectionRequest& request, UnitBlock* unit);

// Opens the unit's file by name, shared for reading by others, with the
// retries on access denied, write protection and sharing violation; 0 with
// unit->connection.handle set, or the diagnostic of the platform's error.
int open_unit_file(UnitBlock* unit, uint32_t access, uint32_t disposition, bool action_given);

// The value of the variable (FOR_READ, FOR_ACCEPT, FOR_TYPE, FOR_PRINT) that
// may name the file of units -4 to -1, read now into `out` (env_file_name),
// when the flags word lets it be consulted; null for other units, when it may
// not be consulted, and when it is unset, set to nothing or to blanks only.
const char* reader_variable_value(int32_t unit, uint64_t flags, EnvName* out);

}  // namespace riroze
