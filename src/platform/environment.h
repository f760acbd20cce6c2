// The process environment as the run-time layer reads it: every variable of
// the layer is read through `environment_value`, so that all of them share one
// meaning of "set" on every platform.
#pragma once

namespace riroze::platform {

// The value of environment variable `name`, or null when it is not set or its
// value is empty (Windows keeps no empty values: a variable set to nothing
// reads as absent there, and so it does here on every platform). The text
// stays valid until the environment is changed.
const char* environment_value(const char* name);

// Where environment_value looks variables up: the process's own environment
// unless a test installs a table of its own. `lookup` answers as getenv does,
// null for a variable that is not set; an empty value still reads as unset.
struct EnvironmentApi {
  const char* (*lookup)(const char* name);
};
// Installs `api` in place of the process environment; null restores it.
void set_environment(const EnvironmentApi* api);

}  // namespace riroze::platform
