// Test program: raises the diagnostics listed in DIAG_ISSUE, in order, and
// writes "after N" on standard output after each one that returns.
//
// DIAG_ISSUE is a ';'-separated list of items:
//   N                  issue_diagnostic(N, 0)
//   N:unit:U:NAME      issue_diagnostic(N, 2, U, "NAME"), as the record layer does
//   N:event:NAME       issue_diagnostic(N, 1, "NAME"), as the control handler does
// N is decimal and may exceed 65535.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "driver/main_program.h"
#include "platform/streams.h"

namespace {

void say_after(long number) {
  char line[32];
  const int len = std::snprintf(line, sizeof line, "after %ld\n", number);
  riroze::platform::stdout_stream_write(line, static_cast<std::size_t>(len));
  riroze::platform::stdout_stream_flush();
}

void issue_item(char* item) {
  char* kind = std::strchr(item, ':');
  if (kind != nullptr) *kind++ = '\0';
  const long number = std::strtol(item, nullptr, 10);
  const auto n = static_cast<int32_t>(number);
  if (kind == nullptr) {
    riroze::issue_diagnostic(n, 0);
  } else if (std::strncmp(kind, "unit:", 5) == 0) {
    char* unit = kind + 5;
    char* name = std::strchr(unit, ':');
    if (name != nullptr) *name++ = '\0';
    riroze::issue_diagnostic(n, 2, static_cast<int>(std::strtol(unit, nullptr, 10)),
                             name != nullptr ? name : "");
  } else if (std::strncmp(kind, "event:", 6) == 0) {
    riroze::issue_diagnostic(n, 1, kind + 6);
  }
  say_after(number);
}

}  // namespace

extern "C" void main_program() {
  static char list[1024];
  const char* value = std::getenv("DIAG_ISSUE");
  std::strncpy(list, value != nullptr ? value : "", sizeof list - 1);
  char* rest = list;
  while (rest != nullptr && *rest != '\0') {
    char* next = std::strchr(rest, ';');
    if (next != nullptr) *next++ = '\0';
    issue_item(rest);
    rest = next;
  }
}
