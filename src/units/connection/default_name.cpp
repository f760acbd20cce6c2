// The default name of a unit: the unit's environment variable, or its
// standard handle under CONIN$ or CONOUT$; device names and
// the expansion of file names to full paths.
#include <cstdlib>
#include <cstring>

#include "runtime/diagnostic_numbers.h"
#include "runtime/environment_variables.h"
#include "runtime/name_blanks.h"
#include "runtime/name_with_number.h"
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units/connection/device_names.h"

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

// The bytes of the first `characters` characters of `name`, as the platform
// counts characters.
std::size_t prefix_length(const char* name, std::size_t characters) {
  return platform::files().name_prefix_length(name, static_cast<uint32_t>(characters));
}

// A name that is not longer than 256 characters.
bool fits_unit_name(const char* name, std::size_t bytes) {
  return bytes <= kUnitNameBytes && prefix_length(name, kUnitNameMax) == bytes;
}

// Copies at most the first 256 characters of a name.
void copy_name(DefaultName* out, const char* name) {
  std::size_t len = prefix_length(name, kUnitNameMax);
  if (len > kUnitNameBytes) len = kUnitNameBytes;
  std::memcpy(out->text, name, len);
  out->text[len] = '\0';
}

void take_standard_handle(platform::StdHandleId which, DefaultName* out) {
  out->handle = platform::files().std_handle(which);
  // An invalid standard handle is replaced by opening the name; a null one
  // (a process without a console) is kept.
  out->by_name = out->handle == platform::kInvalidHandle;
}

// A name from a variable or the "fort.N" default: blanks trimmed,
// then a device takes its standard handle or is opened by name, and a file is
// expanded to its full path and opened by name.
int classify_given_name(UnitBlock* unit, const char* given, DefaultName* out) {
  const TrimmedName trimmed = trim_name_blanks(given);
  const std::size_t len = trimmed.length;
  char* name = static_cast<char*>(std::malloc(len + 1));
  if (name == nullptr) return DIAG_NO_MEMORY;
  std::memcpy(name, trimmed.start, len);
  name[len] = '\0';

  int result = 0;
  const int64_t code = device_code_of(unit, name);
  if (code == kDeviceOrdinaryFile) {
    // The 256-character limit counts characters, not bytes: a name in the
    // name form (UTF-8 on Windows) may take up to three times as many bytes.
    char full[kUnitNameBytes + 1];
    const uint32_t full_len = platform::files().full_path_name(name, sizeof full, full);
    const bool expanded = full_len >= 1 && full_len < sizeof full && fits_unit_name(full, full_len);
    const char* chosen = expanded ? full : name;
    copy_name(out, chosen);
    out->by_name = true;
    if (!fits_unit_name(chosen, std::strlen(chosen))) result = DIAG_NAME_SYNTAX;
  } else {
    copy_name(out, name);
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

const char* reader_variable_value(int32_t unit, uint64_t flags, EnvName* out) {
  // Names from the command line hide the variables unless console control
  // characters are asked for.
  if (flag_set(flags, FLAG_COMMAND_LINE_NAMES) && !flag_set(flags, FLAG_CONSOLE_CONTROL)) {
    return nullptr;
  }
  switch (unit) {
    case -4: return env_file_name(EnvText::FOR_READ, out);
    case -3: return env_file_name(EnvText::FOR_ACCEPT, out);
    case -2: return env_file_name(EnvText::FOR_TYPE, out);
    case -1: return env_file_name(EnvText::FOR_PRINT, out);
    default: return nullptr;
  }
}

// Trailing NUL bytes of a name cannot survive in a C string; the blanks around
// it are dropped by classify_given_name. A variable's value comes in the
// platform's name form (on Windows read from the wide environment), and the
// name stays in that form up to the open: the file opened is the file named.
// A value too long to be read names no file: 43, with no name shown.
int resolve_default_name(UnitBlock* unit, DefaultName* out) {
  out->text[0] = '\0';
  out->handle = platform::kInvalidHandle;
  out->by_name = false;
  const int32_t number = unit->unit_number;

  const char* given = nullptr;
  char fort_name[24];
  EnvName variable;
  variable.too_long = false;
  if (number >= -4 && number <= -1) {
    given = reader_variable_value(number, unit->connection_flags, &variable);
  } else {
    given = env_unit_file(number, &variable);
  }
  if (variable.too_long) {
    out->by_name = true;
    return DIAG_NAME_SYNTAX;
  }

  StandardName standard{};
  if (given == nullptr && !standard_default(number, &standard)) {
    name_with_number("fort.", number, fort_name);
    given = fort_name;
  }
  if (given != nullptr) return classify_given_name(unit, given, out);

  copy_name(out, standard.name);
  take_standard_handle(standard.handle, out);
  return 0;
}

}  // namespace riroze
