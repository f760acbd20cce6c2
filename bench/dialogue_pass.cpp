// One pass of the confirmation dialogue through the record statements: six
// WRITEs of (A) to unit 6 and one READ of (A4) from unit 5, over a minimal
// file API whose standard output is a console and whose standard input types
// "OK" for every read. Measures the record layer itself (the statements run on
// units already held; the unit lookup is not part of it).
//
// Instructions per pass: valgrind --tool=callgrind
//   --toggle-collect='dialogue_pass_once*' bench/dialogue_pass
//   --benchmark_min_time=0.01s, then inclusive Ir / calls of dialogue_pass_once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/statement_flags.h"
#include "units/records/record_io.h"

namespace {

using namespace riroze;
namespace rp = riroze::platform;

constexpr rp::Handle kStdin = 10;
constexpr rp::Handle kStdout = 11;
uint32_t g_error = 0;
// Grows only in write_console; write_file reports success without adding to it.
uint64_t g_console_bytes = 0;

rp::Handle std_handle(rp::StdHandleId which) { return which == rp::STD_INPUT ? kStdin : kStdout; }
rp::FileType file_type(rp::Handle) { return rp::FILE_KIND_CHAR; }
rp::Handle create_file(const char*, uint32_t, uint32_t, uint32_t) { return rp::kInvalidHandle; }
uint32_t full_path_name(const char*, uint32_t, char*) { return 0; }
// Each call starts the line afresh: a length of 134 gets all 4 bytes, a length of 2 gets just
// "OK", and the part cut off is not kept for the next call. Input therefore never runs out.
bool read_file(rp::Handle, void* buf, uint32_t len, uint32_t* got) {
  static const char kLine[] = "OK\r\n";
  *got = len < 4 ? len : 4;
  std::memcpy(buf, kLine, *got);
  return true;
}
bool write_file(rp::Handle, const void*, uint32_t len, uint32_t* put) {
  *put = len;
  return true;
}
bool write_console(const char*, uint32_t len) {
  g_console_bytes += len;
  return true;
}
bool set_file_pointer(rp::Handle, int64_t, uint32_t, int64_t*) { return true; }
bool set_end_of_file(rp::Handle) { return true; }
bool close_handle(rp::Handle) { return true; }
// The bench has consoles only, never a regular file.
bool same_file(rp::Handle, rp::Handle) { return false; }
// Every byte is a character.
uint32_t name_prefix_length(const char* name, uint32_t characters) {
  const std::size_t length = std::strlen(name);
  return length < characters ? static_cast<uint32_t>(length) : characters;
}
bool writes_at_end(rp::Handle) { return false; }
uint32_t display_name(const char* name, char* out, uint32_t size) {
  // One byte is kept for the NUL, so size must be at least 1. With size 4, "CONIN$" becomes "CON"
  // and 3 is returned.
  const std::size_t length = std::min<std::size_t>(std::strlen(name), size - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
  return static_cast<uint32_t>(length);
}
uint32_t get_last_error() { return g_error; }
void set_last_error(uint32_t code) { g_error = code; }

// The included call list supplies the entries and their order, and the macro keeps only each
// call's name. The functions above must therefore carry the names and signatures of that list.
const rp::FileApi kBenchFiles = {
#define RIROZE_FILE_CALL(type, name, parameters) name,
#include "platform/file_api.inc"
};

// A unit as the connection leaves unit 5 or 6 on a console.
void connect(UnitBlock* unit, int32_t number, rp::Handle handle) {
  unit->unit_number = number;
  unit->connection.handle = handle;
  unit->connection.file_type = rp::FILE_KIND_CHAR;
  unit->record.buffer_capacity = 8192;
  // Owned by the unit and released with std::free at the end of the benchmark, so it has to come
  // from malloc.
  unit->record.buffer = static_cast<char*>(std::malloc(8192));
  unit->record.area_length = 134;
  unit->connection.recl = 132;
  unit->connection.set(UNIT_RECL_DEFAULTED, true);
  unit->connection.set_record_type(STREAM_CRLF);
  unit->connection.set_carriage_control(LIST);
  unit->connection.set(UNIT_PAD_ON, true);
  unit->connection.organisation = 1;
  unit->connection.device_code = number == 5 ? kDeviceStandardInput : kDeviceStandardOutput;
  unit->connection.set(UNIT_OPENED, true);
  unit->connection.set(UNIT_FORMATTED, true);
  unit->connection.set_access(ACCESS_SEQUENTIAL);
  // These pointers derive from the buffer and area length set above, so they must come after them;
  // the limit lies 134 bytes into the 8192.
  unit->record.cur = unit->record.buffer;
  unit->record.record_limit = unit->record.buffer + unit->record.area_length;
  unit->connection.format_state = allocate_format_state();
}

const uint8_t kNoItems[] = {0x01, 0x00};
const uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
// The upper half of 0x00010048 is the repeat count, here 1. In the A4 format below, the count 1
// and the width 4 follow 0x1D as words of their own.
const uint32_t kFormatA[] = {0x36, 0x00010048, 0x37};
const uint32_t kFormatA4[] = {0x36, 0x1D, 1, 4, 0x37};
// Only the sizes matter here: they match the program's texts, 33 + 46 + 42 + 48 = 169 bytes per
// pass.
const char kM1[33] = {};
const char kM2[46] = {};
const char kM3[42] = {};
const char kM4[48] = {};

// Kept out of line so that callgrind finds the function by name and can count its calls. The
// conditions are ORed together, so a failing statement does not stop the later ones and the result
// is zero only if all seven gave zero.
__attribute__((noinline)) int dialogue_pass_once(UnitBlock* out, UnitBlock* in, char* answer) {
  const uint64_t m1[2] = {sizeof kM1, reinterpret_cast<uint64_t>(kM1)};
  const uint64_t m2[2] = {sizeof kM2, reinterpret_cast<uint64_t>(kM2)};
  const uint64_t m3[2] = {sizeof kM3, reinterpret_cast<uint64_t>(kM3)};
  const uint64_t m4[2] = {sizeof kM4, reinterpret_cast<uint64_t>(kM4)};
  const uint64_t a[2] = {4, reinterpret_cast<uint64_t>(answer)};
  int status = output_statement(out, kDialogueFlags, kNoItems, nullptr, kFormatA).condition;
  status |= output_statement(out, kDialogueFlags, kOneItem, m1, kFormatA).condition;
  status |= output_statement(out, kDialogueFlags, kOneItem, m2, kFormatA).condition;
  status |= output_statement(out, kDialogueFlags, kOneItem, m3, kFormatA).condition;
  status |= output_statement(out, kDialogueFlags, kNoItems, nullptr, kFormatA).condition;
  status |= output_statement(out, kDialogueFlags, kOneItem, m4, kFormatA).condition;
  status |= input_statement(in, kDialogueFlags, kOneItem, a, kFormatA4).condition;
  return status;
}

// The library may call this several times with different iteration counts, so the byte count
// restarts here. Connecting the units and freeing them stay outside the timed loop.
void BM_DialoguePass(benchmark::State& state) {
  rp::set_files(&kBenchFiles);
  g_console_bytes = 0;
  UnitBlock out{};
  UnitBlock in{};
  connect(&out, 6, kStdout);
  connect(&in, 5, kStdin);
  char answer[4];
  for (auto _ : state) {
    // The typed line has only two characters, so the A4 field must arrive padded with two blanks.
    if (dialogue_pass_once(&out, &in, answer) != 0 || std::memcmp(answer, "OK  ", 4) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the pass failed");
      break;
    }
  }
  // The total covers all iterations, so dividing by their number gives the bytes of one pass.
  state.counters["console_bytes_per_pass"] =
      benchmark::Counter(static_cast<double>(g_console_bytes) / static_cast<double>(state.iterations()));
  rp::set_files(nullptr);
  // The pointer is taken from the unit again, because the record layer can replace the buffer when
  // a long line makes it grow.
  std::free(out.record.buffer);
  std::free(in.record.buffer);
  free_format_state(out.connection.format_state);
  free_format_state(in.connection.format_state);
}
BENCHMARK(BM_DialoguePass);

}  // namespace

BENCHMARK_MAIN();
