// The names of the environment variables, generated from their table
// (environment_variables.inc), and the accessors every reader goes through.
// Each accessor reads the process environment at the moment it is called:
// nothing is cached here.
#pragma once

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

// The value of the unit's own variable ("FORT" and the unit number in
// decimal, e.g. FORT6 or FORT-7), or null when it is unset or set to nothing.
const char* env_unit_file(int32_t unit_number);

}  // namespace riroze
