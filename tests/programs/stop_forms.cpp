// Reaches every form of program stop that the dialogue never uses. The form is
// chosen by the environment variable STOP_FORM:
//   empty        empty stop, no code                  -> status 0, nothing printed
//   code3        empty stop with code 3               -> status 3, nothing printed
//   message      "DONE" with standard defaults        -> record on unit 0 (error handle)
//   compat       no message, compatibility defaults   -> "Stop - Program terminated." on unit 6
//   compat_code  "7" with code 7, compatibility       -> "Return code 7" on unit 6, status 7
//   compat_msg   "BYE", compatibility, no code        -> "BYE" on unit 6
//   fpflags      raises zero-divide and overflow, asks for the flag report
//   fp_invalid, fp_divide, fp_overflow, fp_underflow, fp_denormal
//                raises that one floating-point flag (with inexact where the
//                operation gives it too), asks for the flag report
//   handled_message  "DONE" on unit 0 for a caller that handles errors itself:
//                a failure to connect or write the unit is returned, and the
//                program writes "returned <number>" to standard output
//   message_unchecked  the same stop without that flag
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "platform/processor.h"
#include "runtime/statement_flags.h"

namespace {

constexpr uint64_t kCompatibility = uint64_t{1} << (3 * 8 + 3);  // byte 3, bit 3
constexpr uint64_t kReportFloatFlags = uint64_t{1} << (4 * 8 + 6);  // byte 4, bit 6
constexpr uint64_t kHandlesErrors = 1;                               // byte 0, bit 0

volatile double g_one = 1.0;
volatile double g_zero = 0.0;
volatile double g_huge = DBL_MAX;
volatile double g_tiny = DBL_MIN;
volatile double g_denormal = DBL_MIN / 4;  // exact: a denormal, no flag raised here
volatile double g_sink;

// One stop form per floating-point flag, each raised by one operation.
struct FlagForm {
  const char* name;
  void (*raise)();
};
const FlagForm kFlagForms[] = {
    {"fp_invalid", [] { g_sink = g_zero / g_zero; }},
    {"fp_divide", [] { g_sink = g_one / g_zero; }},
    {"fp_overflow", [] { g_sink = g_huge * g_huge; }},
    {"fp_underflow", [] { g_sink = g_tiny * g_tiny; }},
    // A denormal operand with an exact result: only the denormal flag.
    {"fp_denormal", [] { g_sink = g_denormal * g_one; }},
};

}  // namespace

extern "C" void main_program() {
  const char* form = std::getenv("STOP_FORM");
  if (form == nullptr) form = "empty";
  const uint64_t flags = riroze::kDialogueFlags;
  if (std::strcmp(form, "code3") == 0) riroze::program_stop(nullptr, 0, flags, 3, 1);
  if (std::strcmp(form, "message") == 0) riroze::program_stop("DONE", 4, flags, 0, 0);
  if (std::strcmp(form, "compat") == 0) {
    riroze::program_stop(nullptr, 0, flags | kCompatibility, 0, 0);
  }
  if (std::strcmp(form, "compat_code") == 0) {
    riroze::program_stop("7", 1, flags | kCompatibility, 7, 1);
  }
  if (std::strcmp(form, "compat_msg") == 0) {
    riroze::program_stop("BYE", 3, flags | kCompatibility, 0, 0);
  }
  if (std::strcmp(form, "fpflags") == 0) {
    g_sink = g_one / g_zero;    // zero-divide flag (masked: no exception)
    g_sink = g_huge * g_huge;   // overflow and inexact flags
    riroze::program_stop(nullptr, 0, flags | kReportFloatFlags, 0, 0);
  }
  for (const FlagForm& flag : kFlagForms) {
    if (std::strcmp(form, flag.name) != 0) continue;
    riroze::platform::clear_float_status();
    flag.raise();
    riroze::program_stop(nullptr, 0, flags | kReportFloatFlags, 0, 0);
  }
  if (std::strcmp(form, "handled_message") == 0 || std::strcmp(form, "message_unchecked") == 0) {
    const uint64_t handles = std::strcmp(form, "handled_message") == 0 ? kHandlesErrors : 0;
    const int32_t returned = riroze::program_stop("DONE", 4, flags | handles, 0, 0);
    std::printf("returned %d\n", static_cast<int>(returned));
    std::fflush(stdout);
    return;
  }
  riroze::program_stop(nullptr, 0, flags, 0, 0);
}
