// The outside world of the diagnostics layer: the error stream, the log file,
// the system's error texts, the debugger, memory for reports, the traceback
// and the localized message module. Every use goes through the table
// `report_io()`, which forwards to the platform unless a test has installed a
// fake with `set_report_io` (to capture reports or make an allocation fail).
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {
struct ExceptionInfo;
}

namespace riroze::diag {

struct ReportIo {
  void (*stderr_write)(const char* data, std::size_t len);  // text-mode error stream
  bool (*stderr_reopen_append)(const char* path);
  bool (*append_text)(const char* path, const char* data, std::size_t len);
  bool (*append_raw)(const char* path, const char* data, std::size_t len);
  void (*stderr_raw)(const char* data, std::size_t len);  // the standard error handle
  std::size_t (*system_error_text)(uint32_t code, char* out, std::size_t out_size);
  bool (*debugger_present)();
  void (*breakpoint_trap)();
  void* (*allocate)(std::size_t size);  // released with std::free
  void (*append_traceback)(ExceptionInfo* info, char* report_buffer);
  uint32_t (*thread_locale)();
  void* (*load_message_module)(uint32_t locale, const char* name);
  std::size_t (*module_message)(void* module, uint32_t id, uint32_t lang, char* out,
                                std::size_t out_size);
  void (*free_message_module)(void* module);
};

// The table in force: the platform's unless a test has installed one.
const ReportIo& report_io();
// Installs a replacement table; nullptr restores the platform's.
void set_report_io(const ReportIo* io);
const ReportIo& native_report_io();

}  // namespace riroze::diag
