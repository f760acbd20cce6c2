// A fake outside world for the diagnostics layer's unit tests: the fake
// process table (error stream, debugger, system texts, a localized message
// module) and the report's own fake: captured log files, allocations that
// fail on request and a stand-in for the traceback.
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
#include "support/fake_environment.h"
#include "support/fake_process.h"

namespace diagnostics_test {

// The process side (err, raw_err, reopened, debugger, traps, system_texts,
// the module) comes from the shared fake process table.
struct FakeWorld : test_support::FakeProcessState {
  std::map<std::string, std::string> text_logs, raw_logs;
  bool log_opens = true;
  std::vector<std::size_t> allocations;
  int fail_allocations_from = -1;  // index of the first allocation that fails
  int tracebacks = 0;
};

// The thread locale under which the tests look for the diagnostics module.
inline constexpr uint32_t kModuleLocale = 1036;

inline FakeWorld& world() {
  static FakeWorld w;
  return w;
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
inline const riroze::diag::ReportIo kFakeIo = {fake_append_text, fake_append_raw, fake_allocate,
                                                fake_traceback};

// A fresh world with both fakes installed.
inline void install_fake_world() {
  world() = FakeWorld{};
  world().locale = kModuleLocale;
  test_support::install_fake_process(&world());
  riroze::diag::set_report_io(&kFakeIo);
}

inline void remove_fake_world() {
  riroze::diag::set_report_io(nullptr);
  test_support::install_fake_process(nullptr);
}

// Every module the layer looked for was its own, under the thread locale.
inline void expect_only_the_diagnostics_module_loaded() {
  for (const test_support::FakeProcessState::Load& load : world().loads) {
    EXPECT_EQ(load.locale, kModuleLocale);
    EXPECT_EQ(load.name, "rododa_dez.dll");
  }
}

// Installs the fake and an ExceptionContext; a test sets return_after_report
// to keep a severe report from ending the test process.
class DiagnosticsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env.clear();
    install_fake_world();
    riroze::diag::reset_message_module();
    riroze::diag::reset_error_stream_redirection();
    // Heap memory, as exit_handler releases it in the death tests' children.
    context_ = static_cast<riroze::ExceptionContext*>(std::calloc(1, sizeof(riroze::ExceptionContext)));
    saved_context_ = riroze::g_runtime.exception_context.exchange(context_);
  }
  void TearDown() override {
    riroze::diag::reset_message_module();
    expect_only_the_diagnostics_module_loaded();
    remove_fake_world();
    std::free(riroze::g_runtime.exception_context.exchange(saved_context_));
    env.clear();
  }
  void returns_after_severe() { context_->return_after_report = 1; }

  test_support::FakeEnvironment env;  // empty until a test sets a variable
  riroze::ExceptionContext* context_ = nullptr;
  riroze::ExceptionContext* saved_context_ = nullptr;
};

}  // namespace diagnostics_test
