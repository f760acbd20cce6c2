// Reaches every form of program stop that the dialogue never uses. The form is
// chosen by the environment variable STOP_FORM:
//   empty        empty stop, no code                  -> status 0, nothing printed
//   code3        empty stop with code 3               -> status 3, nothing printed
//   message      "DONE" with standard defaults        -> record on unit 0 (error handle)
//   compat       no message, compatibility defaults   -> "Stop - Program terminated." on unit 6
//   compat_code  "7" with code 7, compatibility       -> "Return code 7" on unit 6, status 7
//   compat_msg   "BYE", compatibility, no code        -> "BYE" on unit 6
//   fpflags      raises zero-divide and overflow, asks for the flag report
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"

namespace {

constexpr uint64_t kCompatibility = uint64_t{1} << (3 * 8 + 3);  // byte 3, bit 3
constexpr uint64_t kReportFloatFlags = uint64_t{1} << (4 * 8 + 6);  // byte 4, bit 6

volatile double g_one = 1.0;
volatile double g_zero = 0.0;
volatile double g_huge = DBL_MAX;
volatile double g_sink;

}  // namespace

extern "C" void main_program() {
  const char* form = std::getenv("STOP_FORM");
  if (form == nullptr) form = "empty";
  const uint64_t flags = riroze::DIALOGUE_FLAGS;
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
  riroze::program_stop(nullptr, 0, flags, 0, 0);
}
