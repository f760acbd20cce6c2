// Fuzz target for get_record: arbitrary input streams through the fake file
// API in each way a unit reads (console lines, a disk file on standard input,
// a pipe on standard input, a pipe or file elsewhere read in blocks), with a
// small buffer so that long lines make it grow.
//
// Input: byte 0 chooses the way of reading and the terminator, byte 1 the
// chunk size of pipe deliveries and the block size; the rest is the stream.
// For line-feed units the records must be the stream's lines (one CR before a
// line feed dropped, a last line without line end included), ended by end of
// file or by a line holding only control-Z.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "units/records/record_input.h"
#include "units/records/record_io.h"
#include "unit/units_test_unit.h"

namespace {

using namespace riroze;
using namespace units_records_test;

enum Way { CONSOLE, DISK_STDIN, PIPE_STDIN, PIPE_ELSEWHERE, FILE_ELSEWHERE, WAY_COUNT };

std::vector<std::string> expected_records(const std::string& stream, bool* ends_by_control_z) {
  std::vector<std::string> records;
  *ends_by_control_z = false;
  std::size_t at = 0;
  while (at < stream.size()) {
    std::size_t lf = stream.find('\n', at);
    std::string record = stream.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    if (record == "\x1A") {
      *ends_by_control_z = true;
      return records;
    }
    records.push_back(record);
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return records;
}

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "record reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Way way = static_cast<Way>(data[0] % WAY_COUNT);
  const bool cr_unit = (data[0] & 0x80) != 0;
  const std::size_t chunk = 1 + (data[1] & 0x0F);
  const uint64_t block_sizes[] = {0, 1, 3, 64};
  const std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  FakeFiles files;
  const bool on_stdin = way == CONSOLE || way == DISK_STDIN || way == PIPE_STDIN;
  const Handle h = on_stdin ? kStdinHandle : kFileHandle;
  const platform::FileType type = way == CONSOLE                                 ? platform::FILE_KIND_CHAR
                                  : way == DISK_STDIN || way == FILE_ELSEWHERE ? platform::FILE_KIND_DISK
                                                                                 : platform::FILE_KIND_PIPE;
  files.set_std(platform::STD_INPUT, kStdinHandle, on_stdin ? type : platform::FILE_KIND_CHAR);
  FakeHandle& input = files.handle(h);
  input.type = type;
  if (type == platform::FILE_KIND_DISK) {
    input.content = stream;
  } else if (way == CONSOLE) {
    // A console delivers one line per read.
    std::size_t at = 0;
    while (at < stream.size()) {
      std::size_t lf = stream.find('\n', at);
      std::size_t end = lf == std::string::npos ? stream.size() : lf + 1;
      input.script.push_back({stream.substr(at, end - at)});
      at = end;
    }
  } else {
    for (std::size_t at = 0; at < stream.size(); at += chunk) input.script.push_back({stream.substr(at, chunk)});
  }

  TestUnit unit(5, h, type);
  if (!on_stdin) {
    unit->connection.device_code = kDeviceOrdinaryFile;
    unit->connection.block_size = block_sizes[(data[1] >> 4) & 3];
  }
  if (cr_unit) unit->connection.set_record_type(STREAM_CR);
  // A small buffer, so that lines longer than it make it grow.
  unit->record.buffer = static_cast<char*>(std::realloc(unit->record.buffer, 16));
  unit->record.buffer_capacity = 16;
  unit->record.area_length = 12;
  unit->record.cur = unit->record.buffer;
  unit->record.record_limit = unit->record.buffer + unit->record.area_length;

  bool ends_by_control_z = false;
  const std::vector<std::string> expected = expected_records(stream, &ends_by_control_z);
  std::size_t taken = 0;
  for (int guard = 0; guard <= static_cast<int>(stream.size()) + 1; ++guard) {
    const int status = get_record(unit.get());
    if (status != 0) {
      if (status != DIAG_END_OF_FILE) mismatch("a read that cannot fail failed");
      if (!cr_unit && taken != expected.size()) mismatch("end of file before the last record");
      break;
    }
    if (unit->record.cur < unit->record.buffer || unit->record.record_limit < unit->record.cur ||
        unit->record.record_limit > unit->record.buffer + unit->record.buffer_capacity) {
      mismatch("record outside the buffer");
    }
    if (!cr_unit) {
      const std::string record(unit->record.cur, unit->record.record_limit);
      if (taken >= expected.size() || record != expected[taken]) mismatch("record differs from the line");
    }
    ++taken;
  }
  if (!cr_unit && type == platform::FILE_KIND_DISK && on_stdin && !ends_by_control_z &&
      input.position != static_cast<int64_t>(stream.size())) {
    mismatch("disk standard input not read to its end");
  }
  return 0;
}
