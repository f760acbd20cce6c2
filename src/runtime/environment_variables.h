// The names of the environment variables, generated from their table
// (environment_variables.inc), and the accessors every reader goes through.
// Each accessor reads the process environment at the moment it is called:
// nothing is cached here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

// The on/off variables.
enum class EnvFlag : uint8_t {
#define RIROZE_ENV_FLAG(name, when, help) name,
#include "runtime/environment_variables.inc"
};

// The variables whose text the reader parses or opens.
enum class EnvText : uint8_t {
#define RIROZE_ENV_TEXT(name, when, help) name,
#define RIROZE_ENV_NUMBER(name, when, help) name,
#define RIROZE_ENV_FILE(name, when, help) name,
#include "runtime/environment_variables.inc"
};

// True when the variable is on, by env_flag's rule.
bool env_on(EnvFlag variable);

// The variable's value, or null when it is unset or set to nothing.
const char* env_text(EnvText variable);

// Room for a file name read from the environment, in the name form of
// platform::environment_file_name (on Windows from the wide environment).
inline constexpr std::size_t kEnvNameBytes = 4096;
struct EnvName {
  char text[kEnvNameBytes];
  // The value is longer than `text` holds: it is set, `text` is empty, and
  // no file is opened under it.
  bool too_long;
};

// The value of a variable that names a file (a FILE row: FOR_READ to
// FOR_PRINT, FOR_DIAGNOSTIC_LOG_FILE) into `out`: out->text, or null when the
// variable is unset, set to nothing or set to blanks only.
const char* env_file_name(EnvText variable, EnvName* out);

// The same for the unit's own variable ("FORT" and the unit number in
// decimal, e.g. FORT6 or FORT-7).
const char* env_unit_file(int32_t unit_number, EnvName* out);

}  // namespace riroze
