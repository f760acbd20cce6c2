// A probe of the platform seam: runs one check chosen by the environment
// variable PLATFORM_PROBE against the native backend and writes what it saw as
// one raw line on standard output, so that the same check gives the same bytes
// on every platform where the platforms agree.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "driver/main_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/streams.h"
#include "platform/text_mode.h"
#include "platform/threads.h"

namespace {

namespace p = riroze::platform;

// Raw bytes to standard output, no conversion.
void say(const char* text) {
  uint32_t put = 0;
  p::files().write_file(p::files().std_handle(p::STD_OUTPUT), text, static_cast<uint32_t>(std::strlen(text)),
                        &put);
}

uint32_t open_error(const char* name, uint32_t access, uint32_t disposition) {
  const p::Handle h = p::files().create_file(name, access, p::SHARE_READ, disposition);
  if (h == p::kInvalidHandle) return p::files().get_last_error();
  p::files().close_handle(h);
  return 0;
}

// Text mode to descriptor 1: every LF becomes CR LF, also after a CR.
bool write_console_bytes(void*, const char* data, std::size_t len) {
  return p::files().write_console(data, static_cast<uint32_t>(len));
}
void probe_text_stdout() {
  const char text[] = "a\nb\r\nc\n";
  (void)p::write_text({&write_console_bytes, nullptr}, text, sizeof text - 1, p::kTextPiece, false, nullptr);
}

// The buffered output stream is flushed by exit_process; the error stream is
// written at once. Both send LF as CR LF.
void probe_streams() {
  p::stdout_stream_write("one\ntwo", 7);
  p::stderr_stream_write("err\n", 4);
  p::exit_process(5);
}

void probe_types() {
  char line[64];
  std::snprintf(line, sizeof line, "%u %u %u\n", p::files().file_type(p::files().std_handle(p::STD_INPUT)),
                p::files().file_type(p::files().std_handle(p::STD_OUTPUT)),
                p::files().file_type(p::files().std_handle(p::STD_ERROR)));
  say(line);
}

// Expects "exists.txt" and the folder "adir" in the current directory.
void probe_open_errors() {
  const uint32_t missing = open_error("missing.txt", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING);
  const uint32_t no_dir = open_error("missing-dir/x.txt", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING);
  const uint32_t create_new = open_error("exists.txt", p::ACCESS_WRITE, p::DISPOSITION_CREATE_NEW);
  const uint32_t folder = open_error("adir", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING);
  // Success codes: CREATE_ALWAYS over an existing file, OPEN_ALWAYS making a new one.
  p::files().set_last_error(12345);
  const p::Handle again = p::files().create_file("exists.txt", p::ACCESS_WRITE, p::SHARE_READ,
                                                 p::DISPOSITION_CREATE_ALWAYS);
  const uint32_t always = p::files().get_last_error();
  p::files().close_handle(again);
  p::files().set_last_error(12345);
  const p::Handle fresh = p::files().create_file("fresh.txt", p::ACCESS_WRITE, p::SHARE_READ,
                                                 p::DISPOSITION_OPEN_ALWAYS);
  const uint32_t made = p::files().get_last_error();
  p::files().close_handle(fresh);
  char line[160];
  std::snprintf(line, sizeof line, "missing=%u nodir=%u createnew=%u dir=%u always=%u made=%u\n", missing, no_dir,
                create_new, folder, always, made);
  say(line);
}

// The full path of a relative name, and the answer for a buffer one byte short.
void probe_full_path() {
  char path[1024];
  const uint32_t len = p::files().full_path_name("sub/../a.txt", sizeof path, path);
  char small[4] = "xyz";
  const uint32_t needed = p::files().full_path_name("sub/../a.txt", len, small);
  char line[1200];
  std::snprintf(line, sizeof line, "%u|%s|%u|%s\n", len, len < sizeof path ? path : "", needed, small);
  say(line);
}

void probe_file_io() {
  const p::Handle h = p::files().create_file("io.txt", p::ACCESS_READ | p::ACCESS_WRITE, p::SHARE_READ,
                                             p::DISPOSITION_CREATE_ALWAYS);
  uint32_t put = 0;
  p::files().write_file(h, "hello world", 11, &put);
  int64_t pos = -1;
  p::files().set_file_pointer(h, 5, p::SEEK_FROM_BEGIN, &pos);
  const bool cut = p::files().set_end_of_file(h);
  int64_t end = -1;
  p::files().set_file_pointer(h, 0, p::SEEK_FROM_END, &end);
  p::files().set_file_pointer(h, 0, p::SEEK_FROM_BEGIN, nullptr);
  char data[64] = {};
  uint32_t got = 0;
  p::files().read_file(h, data, sizeof data - 1, &got);
  uint32_t at_end = 99;
  const bool eof_ok = p::files().read_file(h, data + got, 10, &at_end);
  const uint32_t negative = p::files().set_file_pointer(h, -1, p::SEEK_FROM_BEGIN, nullptr)
                                ? 0 : p::files().get_last_error();
  p::files().close_handle(h);
  char line[200];
  std::snprintf(line, sizeof line, "put=%u pos=%lld cut=%d end=%lld read=%s eof=%d/%u negative=%u\n", put,
                static_cast<long long>(pos), cut, static_cast<long long>(end), data, eof_ok, at_end, negative);
  say(line);
}

// Device names open the device, in any case and with an extension; nothing
// is created in the current directory.
void probe_devices() {
  char line[120];
  std::size_t used = 0;
  for (const char* name : {"NUL", "nul.txt"}) {
    const p::Handle h = p::files().create_file(name, p::ACCESS_WRITE, p::SHARE_READ, p::DISPOSITION_OPEN_ALWAYS);
    uint32_t put = 0;
    const bool wrote = h != p::kInvalidHandle && p::files().write_file(h, "gone\n", 5, &put);
    used += std::snprintf(line + used, sizeof line - used, "%s=%u,%d,%u ", name,
                          h == p::kInvalidHandle ? 0u : p::files().file_type(h), wrote, put);
    if (h != p::kInvalidHandle) p::files().close_handle(h);
  }
  std::snprintf(line + used, sizeof line - used, "\n");
  say(line);
}

// Standard output is a pipe whose reader has gone: the write fails (and the
// process lives on to report the code as its status).
void probe_broken_pipe() {
  uint32_t put = 0;
  const bool ok = p::files().write_file(p::files().std_handle(p::STD_OUTPUT), "x\n", 2, &put);
  std::fprintf(stderr, "ok=%d code=%u\n", ok, ok ? 0u : p::files().get_last_error());
  std::fflush(stderr);
  p::exit_process(ok ? 0 : 1);
}

void exit_again() { p::exit_process(9); }

// Exit-time code that ends the process again on the same thread: the first
// status stands and nothing hangs.
void probe_exit_nested() {
  p::at_exit(&exit_again);
  p::exit_process(4);
}

std::atomic<int> g_exit_started{0};
void exit_started() {
  g_exit_started.store(1);
  p::threads().sleep_ms(300);
}

// A second thread ends the process while the first exit is under way: it
// waits, and the first status stands.
void probe_exit_race() {
  p::at_exit(&exit_started);
  std::thread second([] {
    while (g_exit_started.load() == 0) p::threads().sleep_ms(1);
    p::exit_process(22);
  });
  second.detach();
  p::exit_process(11);
}

void say_ran() { say("exit-time list ran\n"); }

void probe_abort() {
  p::at_exit(&say_ran);
  p::stdout_stream_write("lost\n", 5);
  p::abort_process();
}

// Expects "log.txt" in the current directory.
void probe_reopen() {
  const bool bad = p::stderr_stream_reopen_append("missing-dir/log.txt");
  p::stderr_stream_write("kept\n", 5);
  const bool good = p::stderr_stream_reopen_append("log.txt");
  p::stderr_stream_write("a\n", 2);
  p::stderr_handle_write_raw("raw\n", 4);
  char line[40];
  std::snprintf(line, sizeof line, "%d %d\n", bad, good);
  say(line);
}

void probe_append() {
  const bool t1 = p::append_file_text("t.txt", "x\ny", 3);
  const bool t2 = p::append_file_text("t.txt", "x\ny", 3);
  const bool r1 = p::append_file_raw("r.txt", "x\ny", 3);
  const bool r2 = p::append_file_raw("r.txt", "x\ny", 3);
  const bool missing = p::append_file_text("missing-dir/t.txt", "x", 1);
  char line[40];
  std::snprintf(line, sizeof line, "%d%d%d%d%d\n", t1, t2, r1, r2, missing);
  say(line);
}

p::CriticalSection g_section;
long g_in_section = 0;
long g_in_mutex = 0;

// Two threads count under the recursive mutex and the critical section.
void probe_locks() {
  void* mutex = p::threads().mutex_create();
  auto work = [mutex] {
    for (int i = 0; i < 100000; ++i) {
      p::threads().mutex_wait(mutex);
      p::threads().mutex_wait(mutex);
      ++g_in_mutex;
      p::threads().mutex_release(mutex);
      p::threads().mutex_release(mutex);
      g_section.enter();
      g_section.enter();
      ++g_in_section;
      g_section.leave();
      g_section.leave();
    }
  };
  std::thread other(work);
  work();
  other.join();
  char line[80];
  std::snprintf(line, sizeof line, "mutex=%ld section=%ld\n", g_in_mutex, g_in_section);
  say(line);
}

// A thread ends holding a unit-table mutex, taken by a plain wait; another
// thread's try-wait and a single release after it, first as a caller of the
// table does, then as a statement's inline unit lock does (its thread id
// asked before the try). Per way: whether the try took it, and whether a
// third thread can take it after the release.
void probe_abandoned_mutex() {
  const p::ThreadApi& t = p::threads();
  char line[80];
  int at = 0;
  for (int way = 0; way < 2; ++way) {
    void* mutex = t.mutex_create();
    std::thread holder([&] { t.mutex_wait(mutex); });
    holder.join();
    if (way == 1) (void)p::threads().current_thread_id();
    const bool taken = way == 0 ? t.mutex_try_wait(mutex) : p::threads().mutex_try_wait(mutex);
    if (taken) {
      if (way == 0) {
        t.mutex_release(mutex);
      } else {
        p::threads().mutex_release(mutex);
      }
    }
    bool freed = false;
    std::thread third([&] {
      freed = t.mutex_try_wait(mutex);
      if (freed) t.mutex_release(mutex);
    });
    third.join();
    at += std::snprintf(line + at, sizeof line - at, "%s taken=%d freed=%d\n", way == 0 ? "table" : "inline",
                        taken, freed);
  }
  say(line);
}

void probe_misc() {
  open_error("missing.txt", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING);
  char text[1024];
  const std::size_t len = p::system_error_text(p::err::kFileNotFound, text, sizeof text);
  const bool crlf = len >= 3 && text[len - 2] == '\r' && text[len - 1] == '\n';
  char line[80];
  std::snprintf(line, sizeof line, "debugger=%d windowed=%d text=%d\n", p::debugger_present(), p::windowed_image(),
                crlf);
  say(line);
}

// Whether standard output writes at the end of its file wherever its
// position is, and that position, on the error stream (standard output is
// the file being asked about).
void probe_writes_at_end() {
  const p::Handle out = p::files().std_handle(p::STD_OUTPUT);
  int64_t position = -1;
  p::files().set_file_pointer(out, 0, p::SEEK_FROM_CURRENT, &position);
  char line[64];
  const int len = std::snprintf(line, sizeof line, "at-end=%d position=%lld\n", p::files().writes_at_end(out),
                                static_cast<long long>(position));
  p::stderr_stream_write(line, static_cast<std::size_t>(len));
}

struct Probe {
  const char* name;
  void (*run)();
};
constexpr Probe kProbes[] = {
    {"text-stdout", probe_text_stdout}, {"streams", probe_streams},       {"types", probe_types},
    {"open-errors", probe_open_errors}, {"full-path", probe_full_path},   {"file-io", probe_file_io},
    {"devices", probe_devices},         {"broken-pipe", probe_broken_pipe}, {"exit-nested", probe_exit_nested},
    {"exit-race", probe_exit_race},     {"abort", probe_abort},           {"reopen", probe_reopen},
    {"append", probe_append},           {"locks", probe_locks},           {"misc", probe_misc},
    {"abandoned-mutex", probe_abandoned_mutex}, {"writes-at-end", probe_writes_at_end},
};

}  // namespace

extern "C" void main_program() {
  const char* wanted = std::getenv("PLATFORM_PROBE");
  for (const Probe& probe : kProbes) {
    if (wanted != nullptr && std::strcmp(wanted, probe.name) == 0) {
      probe.run();
      p::exit_process(0);
    }
  }
  say("unknown probe\n");
  p::exit_process(100);
}
