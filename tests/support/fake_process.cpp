// The fake process table: every entry reads or records the installed state.
#include "fake_process.h"

#include <algorithm>
#include <cstring>

#include "platform/process.h"

namespace test_support {

namespace {

// Borrowed from the caller and null until install_fake_process runs; the entries dereference it
// unchecked, so they may run only while a state is installed.
FakeProcessState* g_state = nullptr;
// Only its address is used: load_message_module hands it out as the module, and module_message
// knows the module by it.
int g_module_token;

FakeProcessState& state() { return *g_state; }

void stderr_stream_write(const char* data, std::size_t len) {
  if (state().on_err_write != nullptr) state().on_err_write();
  state().err.append(data, len);
}

bool stderr_stream_reopen_append(const char* path) {
  state().reopened.push_back(path);
  return true;
}

void stderr_handle_write_raw(const char* data, std::size_t len) { state().raw_err.append(data, len); }

std::size_t system_error_text(uint32_t code, char* out, std::size_t out_size) {
  const auto it = state().system_texts.find(code);
  // The text must fit with its terminator: 5 characters need an out_size of 6. With 5 the answer
  // is 0 and the buffer stays untouched, as for an unknown code.
  if (it == state().system_texts.end() || it->second.size() >= out_size) return 0;
  std::memcpy(out, it->second.c_str(), it->second.size() + 1);
  return it->second.size();
}

bool debugger_present() { return state().debugger; }

void breakpoint_trap() {
  ++state().traps;
  if (state().on_trap != nullptr) state().on_trap();
}

uint32_t thread_locale() { return state().locale; }

void* load_message_module(uint32_t locale, const char* name) {
  // Recorded before the answer, so failed loads are listed too.
  state().loads.push_back({locale, name});
  return state().module_present ? &g_module_token : nullptr;
}

std::size_t module_message(void* module, uint32_t id, uint32_t lang, char* out,
                           std::size_t out_size) {
  state().module_languages.push_back(lang);
  if (module != &g_module_token) return 0;
  const auto it = state().module_texts.find(id);
  if (it == state().module_texts.end()) return 0;
  // Unlike system_error_text, a long text is cut: "hello" with an out_size of 4 gives "hel" and
  // returns 3. An out_size of 0 would wrap around, so at least 1 is required.
  const std::size_t n = std::min(it->second.size(), out_size - 1);
  std::memcpy(out, it->second.data(), n);
  out[n] = '\0';
  return n;
}

void free_message_module(void*) { ++state().module_frees; }

bool alone_on_console() { return state().alone_on_console; }
bool console_window_shown() { return state().console_window_shown; }
bool standard_handles_on_console() { return state().handles_on_console; }
void wait_for_enter_on_console(const char* prompt, std::size_t len) {
  state().console_prompts.emplace_back(prompt, len);
  if (state().on_console_wait != nullptr) state().on_console_wait();
}

// The include expands to the bare entry names in table order, so each function above must bear its
// entry's name.
const riroze::platform::ProcessApi kFakeProcess = {
#define RIROZE_PROCESS_CALL(type, name, parameters) name,
#include "platform/process_api.inc"
};

}  // namespace

void install_fake_process(FakeProcessState* s) {
  g_state = s;
  riroze::platform::set_process(s != nullptr ? &kFakeProcess : nullptr);
}

}  // namespace test_support
