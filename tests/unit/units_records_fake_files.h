// A fake file API for the record statement tests: standard handles of chosen
// types, disk files with a position, scripted console and pipe input, captured
// writes, partial writes and injected errors. Also builds unit blocks in the
// state that the connection gives units 5 and 6, without the connection code.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/threads.h"
#include "units/unit_block.h"

namespace units_records_test {

using riroze::platform::FileType;
using riroze::platform::Handle;

// One scripted answer of a console or pipe read.
struct ReadStep {
  std::string bytes;       // delivered over as many reads as it takes
  uint32_t error = 0;      // the read fails with this code
  bool aborted = false;    // the read succeeds with 0 bytes and leaves error 995
};

struct FakeHandle {
  FileType type = riroze::platform::FILE_KIND_PIPE;
  // Disk files: the content and the position that reads, writes and seeks use.
  std::string content;
  int64_t position = 0;
  // Consoles and pipes: what the reads deliver, in order; when it is used up a
  // read returns 0 bytes.
  std::deque<ReadStep> script;
  // An endless device (such as /dev/zero): every read fills its whole request
  // with this byte, and the script is not used.
  bool endless = false;
  char endless_byte = 0;
  // Every successful write_file call, as handed over.
  std::vector<std::string> writes;
  std::vector<uint32_t> read_requests;  // the size of every read_file call
  std::vector<int64_t> seeks;           // the distance of every set_file_pointer call

  uint32_t max_write = 0xFFFFFFFFu;  // a write takes at most this many bytes
  uint32_t write_error = 0;          // every write fails with this code
  bool write_takes_nothing = false;  // every write succeeds with 0 bytes
  uint32_t seek_error = 0;
  uint32_t truncate_error = 0;
  int truncations = 0;
};

// Installs itself as the file and thread API for its lifetime.
class FakeFiles {
 public:
  FakeFiles();
  ~FakeFiles();
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  FakeHandle& handle(Handle h) { return handles_[h]; }
  // Makes `h` the standard handle `which`, of type `type`.
  FakeHandle& set_std(riroze::platform::StdHandleId which, Handle h, FileType type);

  // What reached the console through the text-mode stream (every LF as CR LF),
  // and each text-mode write as it was handed over.
  std::string console;
  std::vector<std::string> text_writes;
  bool text_write_fails = false;

  int zero_sleeps = 0;  // sleep_ms(0) calls: yields

  // Every byte written to `h` by write_file, in order.
  std::string written(Handle h);
  int total_platform_calls() const;

  static FakeFiles* current;
  std::map<Handle, FakeHandle> handles_;
  Handle std_[3] = {riroze::platform::kInvalidHandle, riroze::platform::kInvalidHandle,
                    riroze::platform::kInvalidHandle};
  uint32_t last_error = 0;
};

// A unit block as the connection leaves unit 5 (input) or 6 (output) on `h`:
// area 134, recl 132 (may grow), buffer 8192, STREAM_CRLF, LIST, padding on,
// named CONIN$ or CONOUT$, opened. Owns its buffer and format state.
class TestUnit {
 public:
  TestUnit(int32_t unit_number, Handle h, FileType type);
  ~TestUnit();
  TestUnit(const TestUnit&) = delete;
  TestUnit& operator=(const TestUnit&) = delete;
  riroze::UnitBlock* operator->() { return &block_; }
  riroze::UnitBlock* get() { return &block_; }

 private:
  riroze::UnitBlock block_;
  char name_[16];
};

// Standard handles used by the tests.
inline constexpr Handle STDIN_HANDLE = 10;
inline constexpr Handle STDOUT_HANDLE = 11;
inline constexpr Handle FILE_HANDLE = 20;

}  // namespace units_records_test
