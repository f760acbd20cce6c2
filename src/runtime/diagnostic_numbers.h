// The names of the diagnostic numbers that the code raises, returns or
// compares: every operation of the run-time layer returns 0 or one of these.
// Each name is declared once, in its catalogue row
// (runtime/diagnostic_catalogue.inc).
#pragma once

#include <cstdint>

namespace riroze {

enum DiagnosticNumber : int32_t {
#define DIAGNOSTIC(number, severity, text)
#define NAMED_DIAGNOSTIC(number, severity, name, text) name = number,
#include "runtime/diagnostic_catalogue.inc"
};

}  // namespace riroze
