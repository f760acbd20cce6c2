// The accessors of the environment variables: each looks the variable's name
// up in the table and reads the environment there and then.
#include "runtime/environment_variables.h"

#include <cstddef>

#include "platform/environment.h"
#include "runtime/env_flag.h"
#include "runtime/name_blanks.h"
#include "runtime/name_with_number.h"

namespace riroze {

namespace {

constexpr const char* kFlagNames[] = {
#define RIROZE_ENV_FLAG(name, when, help) #name,
#include "runtime/environment_variables.inc"
};

constexpr const char* kTextNames[] = {
#define RIROZE_ENV_TEXT(name, when, help) #name,
#define RIROZE_ENV_NUMBER(name, when, help) #name,
#define RIROZE_ENV_FILE(name, when, help) #name,
#include "runtime/environment_variables.inc"
};

// "FORTn" without its n: what the unit number follows.
constexpr const char kUnitFileFamily[] = {
#define RIROZE_ENV_UNIT_FILE(name, when, help) #name
#include "runtime/environment_variables.inc"
};
constexpr std::size_t kUnitFilePrefixLength = sizeof(kUnitFileFamily) - 2;
static_assert(kUnitFileFamily[kUnitFilePrefixLength] == 'n', "the unit family's name ends in n");

// A name of blanks only names nothing: it counts as unset, as for FORT0's
// redirection of the error stream, for every unit alike.
const char* read_file_name(const char* variable, EnvName* out) {
  const std::size_t length = platform::environment_file_name(variable, out->text, sizeof out->text);
  out->too_long = length >= sizeof out->text;
  if (out->too_long) {
    out->text[0] = '\0';
    return out->text;
  }
  if (length == 0 || trim_name_blanks(out->text).length == 0) return nullptr;
  return out->text;
}

}  // namespace

bool env_on(EnvFlag variable) { return env_flag(kFlagNames[static_cast<int>(variable)]); }

const char* env_text(EnvText variable) {
  return platform::environment_value(kTextNames[static_cast<int>(variable)]);
}

const char* env_file_name(EnvText variable, EnvName* out) {
  return read_file_name(kTextNames[static_cast<int>(variable)], out);
}

const char* env_unit_file(int32_t unit_number, EnvName* out) {
  char name[kUnitFilePrefixLength + kMaxDecimalLength + 1];
  for (std::size_t i = 0; i < kUnitFilePrefixLength; ++i) name[i] = kUnitFileFamily[i];
  write_decimal(unit_number, name + kUnitFilePrefixLength);
  return read_file_name(name, out);
}

}  // namespace riroze
