// The process environment as the run-time layer reads it: every variable of
// the layer is read through `environment_value`, or, when it names a file,
// through `environment_file_name`, so that all of them share one meaning of
// "set" on every platform.
#pragma once

#include <cstddef>

namespace riroze::platform {

// The value of environment variable `name`, or null when it is not set or its
// value is empty (Windows keeps no empty values: a variable set to nothing
// reads as absent there, and so it does here on every platform). The text
// stays valid until the environment is changed.
const char* environment_value(const char* name);

// The value of environment variable `name` when it names a file, in the form
// that the file calls of files.h take names, copied into `out` (`size`
// bytes, at least 1; NUL-terminated). On Linux that form is the value's bytes. On Windows
// it is the value of the wide (UTF-16) environment, written in UTF-8, so that
// no character is lost: the narrow environment has already been converted to
// the ANSI code page, which turns characters it lacks into look-alikes ("é"
// into "e" in code page 932) or "?". Returns the length without the NUL, 0
// when the variable is not set or empty; `size` or more when the value does
// not fit, and `out` is then empty. No heap and no lock of the C library: the
// report of a processor exception reads these variables.
std::size_t environment_file_name(const char* name, char* out, std::size_t size);

// Where the environment is looked up: the process's own unless a test
// installs a table of its own. `lookup` answers as getenv does, null for a
// variable that is not set; an empty value still reads as unset.
// `file_name_lookup`, when not null, answers for environment_file_name with
// the value in the name form (as the Windows backend reads it from the wide
// environment); when null, `lookup` answers for it too.
struct EnvironmentApi {
  const char* (*lookup)(const char* name);
  const char* (*file_name_lookup)(const char* name);
};
// Installs `api` in place of the process environment; null restores it.
void set_environment(const EnvironmentApi* api);

// The backend's environment_file_name, reading the process's environment.
std::size_t native_environment_file_name(const char* name, char* out, std::size_t size);

}  // namespace riroze::platform
