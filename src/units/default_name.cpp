// The default name of a unit: the request's name, the unit's environment
// variable, or its standard handle under CONIN$ or CONOUT$; device names and
// the expansion of file names to full paths.
#include <cstdlib>
#include <cstring>

#include "runtime/diagnostic_numbers.h"
#include "runtime/environment_variables.h"
#include "runtime/name_with_number.h"
#include "runtime/statement_flags.h"
#include "units/connection.h"
#include "units/device_names.h"

namespace riroze {

namespace {

struct StandardName {
  platform::StdHandleId handle;
  const char* name;
};

// The default connection of a unit that names no file; false for units whose
// default is a file "fort.N".
bool standard_default(int32_t unit, StandardName* out) {
  switch (unit) {
    case -4: case -3: case 5:
      *out = {platform::STD_INPUT, "CONIN$"};
      return true;
    case -2: case -1: case 6:
      *out = {platform::STD_OUTPUT, "CONOUT$"};
      return true;
    case 0:
      *out = {platform::STD_ERROR, "CONOUT$"};
      return true;
    default:
      return false;
  }
}

void copy_name(DefaultName* out, const char* name, std::size_t len) {
  if (len > kUnitNameMax) len = kUnitNameMax;
  std::memcpy(out->text, name, len);
  out->text[len] = '\0';
}

void take_standard_handle(platform::StdHandleId which, DefaultName* out) {
  out->handle = platform::files().std_handle(which);
  // An invalid standard handle is replaced by opening the name; a null one
  // (a process without a console) is kept.
  out->by_name = out->handle == platform::kInvalidHandle;
}

// A name from a variable, the request or the "fort.N" default: blanks trimmed,
// then a device takes its standard handle or is opened by name, and a file is
// expanded to its full path and opened by name.
int classify_given_name(UnitBlock* unit, const char* given, DefaultName* out) {
  while (*given == ' ') ++given;
  std::size_t len = std::strlen(given);
  while (len > 0 && given[len - 1] == ' ') --len;

  char* name = static_cast<char*>(std::malloc(len + 1));
  if (name == nullptr) return DIAG_NO_MEMORY;
  std::memcpy(name, given, len);
  name[len] = '\0';

  int result = 0;
  const int64_t code = device_code_of(unit, name);
  if (code == kDeviceOrdinaryFile) {
    char full[kUnitNameMax + 1];
    const uint32_t full_len = platform::files().full_path_name(name, sizeof full, full);
    const char* chosen = (full_len >= 1 && full_len <= kUnitNameMax) ? full : name;
    const std::size_t chosen_len = std::strlen(chosen);
    copy_name(out, chosen, chosen_len);
    out->by_name = true;
    if (chosen_len > kUnitNameMax) result = DIAG_NAME_SYNTAX;
  } else {
    copy_name(out, name, std::strlen(name));
    switch (code) {
      case kDeviceStandardOutput: take_standard_handle(platform::STD_OUTPUT, out); break;
      case kDeviceStandardInput: take_standard_handle(platform::STD_INPUT, out); break;
      case kDeviceStandardError: take_standard_handle(platform::STD_ERROR, out); break;
      case -6: take_standard_handle(platform::STD_OUTPUT, out); break;  // USER
      default: out->by_name = true; break;
    }
  }
  std::free(name);
  return result;
}

}  // namespace

const char* reader_variable_value(int32_t unit, uint64_t flags) {
  // Names from the command line hide the variables unless console control
  // characters are asked for.
  if (flag_set(flags, FLAG_COMMAND_LINE_NAMES) && !flag_set(flags, FLAG_CONSOLE_CONTROL)) {
    return nullptr;
  }
  switch (unit) {
    case -4: return env_text(EnvText::FOR_READ);
    case -3: return env_text(EnvText::FOR_ACCEPT);
    case -2: return env_text(EnvText::FOR_TYPE);
    case -1: return env_text(EnvText::FOR_PRINT);
    default: return nullptr;
  }
}

// Trailing NUL bytes of a name cannot survive in a C string; trailing blanks
// are dropped by classify_given_name.
int resolve_default_name(UnitBlock* unit, const ConnectionRequest& request, DefaultName* out) {
  out->text[0] = '\0';
  out->handle = platform::kInvalidHandle;
  out->by_name = false;
  const int32_t number = unit->unit_number;

  const char* given = nullptr;
  char fort_name[24];
  if (number >= -4 && number <= -1) {
    given = reader_variable_value(number, unit->connection_flags);
  } else if (request.file_name != nullptr) {
    given = request.file_name;
  } else {
    given = env_unit_file(number);
  }

  StandardName standard{};
  if (given == nullptr && !standard_default(number, &standard)) {
    name_with_number("fort.", number, fort_name);
    given = fort_name;
  }
  if (given != nullptr) return classify_given_name(unit, given, out);

  copy_name(out, standard.name, std::strlen(standard.name));
  take_standard_handle(standard.handle, out);
  return 0;
}

}  // namespace riroze
