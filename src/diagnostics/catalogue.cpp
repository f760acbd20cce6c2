// The diagnostic catalogue: every numbered diagnostic of the run-time layer,
// with its severity and built-in text, built from the rows of
// runtime/diagnostic_catalogue.inc. lookup_diagnostic searches it linearly.
#include "diagnostics/diagnostics.h"

namespace riroze {

namespace {
constexpr int32_t N = SEVERITY_NONE;
constexpr int32_t I = SEVERITY_INFO;
constexpr int32_t W = SEVERITY_WARNING;
constexpr int32_t E = SEVERITY_ERROR;
constexpr int32_t S = SEVERITY_SEVERE;
}  // namespace

const DiagnosticEntry DiagnosticCatalogue[kDiagnosticCount] = {
#define DIAGNOSTIC(number, severity, text) {number, severity, text},
#define NAMED_DIAGNOSTIC(number, severity, name, text) {number, severity, text},
#include "runtime/diagnostic_catalogue.inc"
};

}  // namespace riroze
