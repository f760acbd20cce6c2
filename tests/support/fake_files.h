// The one fake of the file table for the unit tests and fuzz targets.
//
// Handles carry their own state: a type, a position, and either the content
// of a named file (opened by create_file, or set_std_input_file) or content
// of their own (a disk handle set up directly). Console and pipe reads follow
// a script; every call is recorded where a test wants to see it.
//
// Faults are injected by kind of call, as a system-call fault injector does:
// the calls of each kind are counted, the Nth one from the moment of
// `fail_call` fails with the chosen error code and, when asked, so does
// every call of that kind after it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace test_support {

using riroze::platform::FileType;
using riroze::platform::Handle;

// The kinds of call, one per entry of the file table (file_api.inc), under
// the entry's name. Faults can be injected into create_file, full_path_name,
// read_file, write_file, write_console, set_file_pointer,
// set_end_of_file and close_handle.
enum class FakeCall {
#define RIROZE_FILE_CALL(type, name, parameters) name,
#include "platform/file_api.inc"
  KIND_COUNT
};

// One scripted answer of a console or pipe read.
struct ReadStep {
  std::string bytes;     // delivered over as many reads as it takes
  uint32_t error = 0;    // the read fails with this code
  bool aborted = false;  // the read succeeds with 0 bytes and leaves error 995
};

struct CreateCall {
  std::string name;
  uint32_t access;
  uint32_t share;
  uint32_t disposition;
};

// A file by full path, as create_file finds or makes it.
struct FakeFile {
  std::string content;
  bool read_only = false;     // opening for writing is denied
  bool other_writer = false;  // another process writes it: opens without write sharing fail
  FileType type = riroze::platform::FILE_KIND_DISK;
};

struct FakeHandle {
  FileType type = riroze::platform::FILE_KIND_PIPE;
  // The named file that reads, writes and truncation reach; empty: the handle
  // has no file (a device, a standard handle) and, when of disk type, uses
  // `content` below as its own.
  std::string path;
  std::string content;
  int64_t position = 0;
  // Consoles and pipes: what the reads deliver, in order; when it is used up
  // a read returns 0 bytes.
  std::deque<ReadStep> script;
  // An endless device (such as /dev/zero): every read fills its whole request
  // with this byte, and the script is not used.
  bool endless = false;
  char endless_byte = 0;

  uint32_t max_write = 0xFFFFFFFFu;  // a write takes at most this many bytes
  bool write_takes_nothing = false;  // every write succeeds with 0 bytes
  // A disk whose file may hold at most this many bytes (-1: no limit). A
  // write past it takes the bytes that fit and fails with 112 (disk full),
  // as WriteFile does when the disk fills part-way.
  int64_t disk_space = -1;
  // Opened for appending: every write lands at the end of the content,
  // wherever the position is, and the position follows it (writes_at_end).
  bool appends = false;
  // Runs after every write that reached the content: another writer's turn.
  std::function<void(std::string& content)> after_write;

  std::vector<std::string> writes;      // every successful write_file, as handed over
  std::vector<uint32_t> read_requests;  // the size of every read_file call
  std::vector<int64_t> seeks;           // the distance of every set_file_pointer call
  int truncations = 0;                  // successful set_end_of_file calls
};

// The characters that the tests name, in two ANSI code pages: 932 (Japanese)
// lacks é and every Korean character; 1252 (Western) lacks all of them but é.
// 表 and ソ end in 0x5C, the code of "\".
extern const std::map<std::string, std::string> kCodePage932;
extern const std::map<std::string, std::string> kCodePage1252;

// Installs itself as platform::files() for its lifetime.
class FakeFiles {
 public:
  FakeFiles();
  ~FakeFiles();
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  static constexpr Handle kStdIn = 10, kStdOut = 11, kStdErr = 12;

  // The state of handle `h`, made on first use.
  FakeHandle& handle(Handle h) { return handles[h]; }
  // Makes `h` the standard handle `which`, of type `type`, forgetting the
  // handle it replaces. An invalid `h` has no state: the answer is scratch.
  FakeHandle& set_std(riroze::platform::StdHandleId which, Handle h, FileType type);
  // The three standard handles kStdIn, kStdOut and kStdErr as consoles
  // (at construction all three are invalid).
  void set_console_std_handles();
  // Standard input as a disk file holding `content`, positioned at `position`.
  void set_std_input_file(const std::string& content, int64_t position);

  void add_file(const std::string& path, const std::string& content = "", bool read_only = false,
                bool other_writer = false);
  // A device name that opens by name (NUL, CONOUT$, ...), of the given type.
  void add_device(const std::string& name, FileType type);
  bool exists(const std::string& path) const;

  // The Nth call (1 = the next one) of kind `call` from now fails with `code`;
  // with `persist`, every later call of that kind fails too. Replaces an
  // earlier injection into the same kind.
  void fail_call(FakeCall call, int nth, uint32_t code, bool persist = false);
  void clear_failures();
  // Calls of kind `call` since construction.
  int calls(FakeCall call) const;

  // Called at the start of every close_handle, on the closing thread.
  std::function<void(Handle)> on_close;

  std::vector<CreateCall> creates;  // every create_file call, in order
  std::vector<Handle> closed;       // every handle closed
  std::string current_directory = "/fake/dir";
  // Null: names are bytes, as on Linux. Set: names are as the Windows backend
  // takes them, in the name form (UTF-8 of the UTF-16 name). Their length
  // counts UTF-16 characters (name_prefix_length); display_name shows each
  // character in this ANSI code page: ASCII as itself, a character listed as
  // its bytes, any other as "?"; and an expansion that the code page cannot
  // carry exactly (a character not listed, in the name or in the current
  // folder) fails, as the backend's does (full_path_name).
  const std::map<std::string, std::string>* ansi_code_page = nullptr;
  // What reached the console through the text-mode descriptor (every LF as
  // CR LF), and each of its writes as the caller had it before text mode.
  std::string console;
  std::vector<std::string> text_writes;

  // Every byte written to `h` by write_file, in order.
  std::string written(Handle h);
  int64_t position(Handle h) const;  // -1 for an unknown handle
  FileType type_of(Handle h) const;
  // The bytes that the handle reads and writes: its file's, or its own;
  // null for a handle that has neither.
  std::string* content_of(FakeHandle& h);

  // Counts a call of kind `call`; true, with the code as the last error,
  // when this one is to fail.
  bool injected(FakeCall call);

  // The table entries call into the installed instance.
  static FakeFiles* current;

  std::map<std::string, FakeFile> files;
  std::map<std::string, FileType> devices;
  std::map<Handle, FakeHandle> handles;
  Handle std_handles[3] = {riroze::platform::kInvalidHandle, riroze::platform::kInvalidHandle,
                           riroze::platform::kInvalidHandle};
  Handle next_handle = 100;

 private:
  struct Injection {
    bool armed = false;
    int remaining = 0;
    uint32_t code = 0;
    bool persist = false;
  };
  // Calls come from several threads in the lock and exit tests.
  mutable std::mutex injection_guard_;
  Injection injections_[static_cast<int>(FakeCall::KIND_COUNT)];
  int calls_[static_cast<int>(FakeCall::KIND_COUNT)] = {};
  FakeHandle scratch_;
};

}  // namespace test_support
