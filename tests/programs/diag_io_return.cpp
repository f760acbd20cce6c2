// Test program: io_error_return on a unit block of its own (unit 7, file
// "data.txt"), with the handler marks and condition that DIAG_CASE names.
// A handled condition writes "result R" on standard output and the program
// ends normally; a reported one ends as its disposition says.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "driver/main_program.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "units/table/unit_block.h"
#include "units/records/io_error_return.h"

namespace {

struct Case {
  const char* name;
  bool error_handler, end_handler, eor_handler;
  int32_t condition;
  uint32_t os_error;
  bool named;
};

// An error code without a system text on either platform (customer bit set).
constexpr uint32_t kCodeWithoutText = 0x20000001u;

const Case kCases[] = {
    {"handled-error", true, false, false, 39, 0, true},
    {"handled-end", false, true, false, 24, 0, true},
    {"handled-eor", false, false, true, 268, 0, true},
    {"error-handler-at-end", true, false, false, 24, 0, true},
    {"unnamed", false, false, false, 29, 0, false},
    {"os-error", false, false, false, 38, riroze::platform::err::kAccessDenied, true},
    {"os-error-without-text", false, false, false, 38, kCodeWithoutText, true},
};

riroze::UnitBlock g_unit;
char g_name[] = "data.txt";

}  // namespace

extern "C" void main_program() {
  const char* wanted = std::getenv("DIAG_CASE");
  for (const Case& c : kCases) {
    if (wanted == nullptr || std::strcmp(wanted, c.name) != 0) continue;
    g_unit.unit_number = 7;
    g_unit.connection.file_name = c.named ? g_name : nullptr;
    g_unit.connection.handle = riroze::platform::kInvalidHandle;
    g_unit.marks.error_handler = c.error_handler;
    g_unit.marks.end_handler = c.end_handler;
    g_unit.marks.eor_handler = c.eor_handler;
    g_unit.connection.last_os_error = c.os_error;
    if (c.os_error == riroze::platform::err::kAccessDenied) {
      // A real failure, so the platform knows the error behind the code:
      // opening a folder for writing is refused on both platforms.
      const auto& files = riroze::platform::files();
      files.create_file(".", riroze::platform::ACCESS_WRITE, 0,
                        riroze::platform::DISPOSITION_OPEN_EXISTING);
      g_unit.connection.last_os_error = files.get_last_error();
    }
    const int32_t result = riroze::io_error_return(riroze::DISPOSE_KEEP, c.condition, c.condition, &g_unit);
    char line[32];
    const int len = std::snprintf(line, sizeof line, "result %d\n", static_cast<int>(result));
    riroze::platform::stdout_stream_write(line, static_cast<std::size_t>(len));
    riroze::platform::stdout_stream_flush();
  }
}
