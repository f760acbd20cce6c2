// The accessors of the environment variables: each looks the variable's name
// up in the table and reads the environment there and then.
#include "runtime/environment_variables.h"

#include <cstddef>

#include "platform/environment.h"
#include "runtime/env_flag.h"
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

}  // namespace

bool env_on(EnvFlag variable) { return env_flag(kFlagNames[static_cast<int>(variable)]); }

const char* env_text(EnvText variable) {
  return platform::environment_value(kTextNames[static_cast<int>(variable)]);
}

const char* env_unit_file(int32_t unit_number) {
  char name[kUnitFilePrefixLength + kMaxDecimalLength + 1];
  for (std::size_t i = 0; i < kUnitFilePrefixLength; ++i) name[i] = kUnitFileFamily[i];
  write_decimal(unit_number, name + kUnitFilePrefixLength);
  return platform::environment_value(name);
}

}  // namespace riroze
