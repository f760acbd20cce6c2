// A fake process table for the unit tests: captures the error stream, answers
// the system's error texts, stands in for the debugger and its trap, and for
// a localized message module under a chosen thread locale, and for the
// console window that a wait for Enter keeps open.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct FakeProcessState {
  std::string err;      // the text-mode error stream, as written (before LF expansion)
  std::string raw_err;  // raw writes to the standard error handle
  std::vector<std::string> reopened;  // every redirection of the stream, by path
  std::map<uint32_t, std::string> system_texts;  // by error code; others have none
  bool debugger = false;
  int traps = 0;
  void (*on_trap)() = nullptr;  // run by every trap after it is counted
  void (*on_err_write)() = nullptr;  // run by every write to `err`, before it is captured

  uint32_t locale = 0;          // the thread locale
  bool module_present = false;  // whether a module loads, whatever its name
  std::map<uint32_t, std::string> module_texts;  // by message identifier
  struct Load {
    uint32_t locale;
    std::string name;
  };
  std::vector<Load> loads;                 // every load attempt, in order
  std::vector<uint32_t> module_languages;  // the language of every message request
  int module_frees = 0;

  // The console window: whether the process is alone on it, whether the
  // console's window is shown (the Windows answer: none under
  // CREATE_NO_WINDOW, hidden under SW_HIDE), whether all three standard
  // handles are it, and every prompt of a wait for Enter.
  bool alone_on_console = false;
  bool console_window_shown = false;
  bool handles_on_console = false;
  std::vector<std::string> console_prompts;
  void (*on_console_wait)() = nullptr;  // run by every wait after it is recorded
};

// Makes platform::process() answer from `state` until the next call;
// nullptr restores the native table. `state` must outlive the installation.
void install_fake_process(FakeProcessState* state);

}  // namespace test_support
