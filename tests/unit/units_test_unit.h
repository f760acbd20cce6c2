// Unit blocks for the record statement tests, built in the state that the
// connection gives units 5 and 6 without the connection code, over the shared
// fake file table.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "support/fake_files.h"
#include "units/table/unit_block.h"

namespace units_records_test {

using riroze::platform::FileType;
using riroze::platform::Handle;
using test_support::FakeCall;
using test_support::FakeFiles;
using test_support::FakeHandle;
using test_support::ReadStep;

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
inline constexpr Handle kStdinHandle = FakeFiles::kStdIn;
inline constexpr Handle kStdoutHandle = FakeFiles::kStdOut;
inline constexpr Handle kFileHandle = 20;

}  // namespace units_records_test
