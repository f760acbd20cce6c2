// The truth test of every on/off environment variable.
#pragma once

namespace riroze {

// True when `name` is set to a value that begins with T, t, Y or y, or to a
// decimal number other than zero.
bool env_flag(const char* name);

}  // namespace riroze
