// What a report needs beyond the process-level services of the platform
// (platform::process()): the copy into the log file, memory for the report
// buffers and the traceback behind the report. Every use goes through the
// table `report_io()`, which is the real one unless a test has installed a
// fake with `set_report_io` (to capture the log, make an allocation fail or
// stand in for the stack walk).
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {
struct ExceptionInfo;
}

namespace riroze::diag {

struct ReportIo {
  // The log file that FOR_DIAGNOSTIC_LOG_FILE names: opened, appended to and
  // closed for each report, in text form (LF as CR LF) or raw.
  bool (*append_text)(const char* path, const char* data, std::size_t len);
  bool (*append_raw)(const char* path, const char* data, std::size_t len);
  void* (*allocate)(std::size_t size);  // released with std::free
  void (*append_traceback)(ExceptionInfo* info, char* report_buffer);
};

// The table in force: the real one unless a test has installed one.
const ReportIo& report_io();
// Installs a replacement table; nullptr restores the real one.
void set_report_io(const ReportIo* io);
const ReportIo& native_report_io();

}  // namespace riroze::diag
