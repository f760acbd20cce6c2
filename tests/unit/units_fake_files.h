// An in-memory file API for the unit tests of the unit table and connection:
// files by full path, devices, the three standard handles with chosen types
// (a standard handle may be backed by an in-memory disk file), and failures of
// chosen codes injected into the Nth call of a function. Also a thread API
// with real mutexes and a sleep that can be made instant.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/threads.h"

namespace units_test {

using riroze::platform::FileType;
using riroze::platform::Handle;

enum class FakeCall { CREATE_FILE, FULL_PATH_NAME, CLOSE_HANDLE, SET_FILE_POINTER, WRITE_FILE };

struct CreateCall {
  std::string name;
  uint32_t access;
  uint32_t share;
  uint32_t disposition;
};

struct FakeFile {
  std::string content;
  bool read_only = false;      // opening for writing is denied
  bool other_writer = false;   // another process writes it: opens without write sharing fail
  FileType type = riroze::platform::FILE_KIND_DISK;
};

class FakeFiles {
 public:
  FakeFiles();
  // Installs this fake as platform::files(); the destructor restores the native one.
  ~FakeFiles();

  static constexpr Handle kStdIn = 10, kStdOut = 11, kStdErr = 12;

  // A standard handle: its value (kInvalidHandle allowed) and type.
  void set_std(riroze::platform::StdHandleId which, Handle value, FileType type);
  // Standard input as a disk file holding `content`, positioned at `position`.
  void set_std_input_file(const std::string& content, int64_t position);

  void add_file(const std::string& path, const std::string& content = "", bool read_only = false,
                bool other_writer = false);
  // A device name that opens by name (NUL, CONOUT$, ...), of the given type.
  void add_device(const std::string& name, FileType type);
  bool exists(const std::string& path) const;

  // The Nth call (1 = the next one) of `call` from now fails with `code`.
  void fail_call(FakeCall call, int nth, uint32_t code);

  // Called at the start of every close_handle, on the closing thread.
  std::function<void(Handle)> on_close;

  std::vector<CreateCall> creates;   // every create_file call, in order
  std::vector<Handle> closed;        // every handle closed
  std::string current_directory = "/fake/dir";

  int64_t position(Handle h) const;
  FileType type_of(Handle h) const;

  // The table entries call into the installed instance.
  static FakeFiles* current;

  struct Open {
    std::string path;  // empty for a standard handle without a file
    int64_t position = 0;
    FileType type = riroze::platform::FILE_KIND_UNKNOWN;
  };
  std::map<std::string, FakeFile> files;
  std::map<std::string, FileType> devices;
  std::map<Handle, Open> handles;
  Handle std_handles[3] = {kStdIn, kStdOut, kStdErr};
  Handle next_handle = 100;

  struct Injection {
    FakeCall call;
    int remaining;
    uint32_t code;
  };
  std::vector<Injection> injections;
  // True when this call of `call` is to fail; sets the last error.
  bool injected(FakeCall call);
};

// A thread API with real mutexes (one std::mutex each) and thread identifiers
// counted from 1. With `instant_sleep` the lock schedule's sleeps return at
// once, so the whole 359999-attempt schedule runs in milliseconds.
class FakeThreads {
 public:
  explicit FakeThreads(bool instant_sleep);
  ~FakeThreads();
  static FakeThreads* current;
  std::atomic<bool> instant_sleep;  // may be switched while another thread sleeps
  std::atomic<int> sleeps{0};       // sleep_ms calls so far: a thread waiting for a lock
  bool no_mutexes = false;  // mutex_create answers null
  std::mutex guard;
  std::vector<std::mutex*> mutexes;
};

}  // namespace units_test
