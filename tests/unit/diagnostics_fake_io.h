// A fake outside world for the diagnostics layer's unit tests: captures what
// reaches the error stream and the log files, fails allocations on request,
// stands in for the debugger, the traceback and a localized message module.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "diagnostics/report_internal.h"
#include "diagnostics/report_io.h"
#include "driver/runtime.h"
#include "platform_fake_environment.h"

namespace diagnostics_test {

struct FakeWorld {
  std::string err;      // the text-mode error stream, as written (before LF expansion)
  std::string raw_err;  // raw writes to the standard error handle
  std::map<std::string, std::string> text_logs, raw_logs;
  std::vector<std::string> reopened;
  bool log_opens = true;
  std::vector<std::size_t> allocations;
  int fail_allocations_from = -1;  // index of the first allocation that fails
  bool debugger = false;
  int traps = 0;
  int tracebacks = 0;
  std::map<uint32_t, std::string> system_texts;
  bool module_present = false;
  std::map<uint32_t, std::string> module_texts;  // by message identifier
  std::vector<uint32_t> module_languages;
  int module_frees = 0;
};

inline FakeWorld& world() {
  static FakeWorld w;
  return w;
}

inline void fake_stderr_write(const char* d, std::size_t n) { world().err.append(d, n); }
inline bool fake_reopen(const char* path) {
  world().reopened.push_back(path);
  return true;
}
inline bool fake_append_text(const char* path, const char* d, std::size_t n) {
  if (!world().log_opens) return false;
  world().text_logs[path].append(d, n);
  return true;
}
inline bool fake_append_raw(const char* path, const char* d, std::size_t n) {
  if (!world().log_opens) return false;
  world().raw_logs[path].append(d, n);
  return true;
}
inline void fake_stderr_raw(const char* d, std::size_t n) { world().raw_err.append(d, n); }
inline std::size_t fake_system_text(uint32_t code, char* out, std::size_t size) {
  auto it = world().system_texts.find(code);
  if (it == world().system_texts.end() || it->second.size() >= size) return 0;
  std::memcpy(out, it->second.c_str(), it->second.size() + 1);
  return it->second.size();
}
inline bool fake_debugger() { return world().debugger; }
inline void fake_trap() { ++world().traps; }
inline void* fake_allocate(std::size_t size) {
  FakeWorld& w = world();
  w.allocations.push_back(size);
  if (w.fail_allocations_from >= 0 && static_cast<int>(w.allocations.size()) > w.fail_allocations_from)
    return nullptr;
  return std::malloc(size);
}
// Stands for the traceback: a recognisable line behind the report text.
inline void fake_traceback(riroze::ExceptionInfo*, char* buffer) {
  ++world().tracebacks;
  std::strcat(buffer, "TRACE\n");
}
inline uint32_t fake_locale() { return 1036; }
inline void* fake_load(uint32_t locale, const char* name) {
  EXPECT_EQ(locale, 1036u);
  EXPECT_STREQ(name, "rododa_dez.dll");
  static int module_token;
  return world().module_present ? &module_token : nullptr;
}
inline std::size_t fake_module_message(void*, uint32_t id, uint32_t lang, char* out, std::size_t size) {
  world().module_languages.push_back(lang);
  auto it = world().module_texts.find(id);
  if (it == world().module_texts.end()) return 0;
  const std::size_t n = std::min(it->second.size(), size - 1);
  std::memcpy(out, it->second.data(), n);
  out[n] = '\0';
  return n;
}
inline void fake_free_module(void*) { ++world().module_frees; }

inline const riroze::diag::ReportIo kFakeIo = {
    fake_stderr_write, fake_reopen,     fake_append_text, fake_append_raw, fake_stderr_raw,
    fake_system_text,  fake_debugger,   fake_trap,        fake_allocate,   fake_traceback,
    fake_locale,       fake_load,       fake_module_message, fake_free_module,
};

// Installs the fake and an ExceptionContext; a test sets return_after_report
// to keep a severe report from ending the test process.
class DiagnosticsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    world() = FakeWorld{};
    env.clear();
    riroze::diag::set_report_io(&kFakeIo);
    riroze::diag::reset_message_module();
    riroze::diag::reset_error_stream_redirection();
    // Heap memory, as exit_handler releases it in the death tests' children.
    context_ = static_cast<riroze::ExceptionContext*>(std::calloc(1, sizeof(riroze::ExceptionContext)));
    saved_context_ = riroze::g_runtime.exception_context.exchange(context_);
  }
  void TearDown() override {
    riroze::diag::reset_message_module();
    riroze::diag::set_report_io(nullptr);
    std::free(riroze::g_runtime.exception_context.exchange(saved_context_));
    env.clear();
  }
  void returns_after_severe() { context_->return_after_report = 1; }

  platform_test::FakeEnvironment env;  // empty until a test sets a variable
  riroze::ExceptionContext* context_ = nullptr;
  riroze::ExceptionContext* saved_context_ = nullptr;
};

}  // namespace diagnostics_test
