// Runs the transfer of a record statement twice on the same input, once by the
// format interpreter and once by the A-shape path, each on its own unit and
// its own fake handle, and names the first difference between the two: the
// statement's result, the unit block, the record buffer, the format state,
// the items, the platform calls. Shared by the unit tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "units/formats/items.h"
#include "units/records/record_input.h"
#include "units/records/record_io.h"
#include "units/records/record_output.h"
#include "units_test_unit.h"

namespace units_records_test {

// One case drives both runs of compare_shape_case, so it holds only plain values and no pointers
// into a unit. With input false, items carry the bytes to write and stream is ignored. With input
// true, stream is the single delivery of the fake pipe, and only the lengths of items count.
struct ShapeCase {
  bool input = false;
  std::vector<uint32_t> format;
  std::vector<std::string> items;  // output: the bytes; input: their length, filled with '?'
  bool no_item_block = false;      // the item descriptor's words are missing
  uint8_t record_type = riroze::STREAM_CRLF;
  uint8_t carriage_control = riroze::LIST;
  bool pad_on = true;
  bool recl_defaulted = true;
  // run_shape_case derives the record length as this less 2, so 134 gives 132. Keep it between 2
  // and the unit's buffer capacity: below 2 the unsigned subtraction wraps, and above the capacity
  // the record limit lies past the buffer.
  uint64_t area_length = 134;
  // Reaches the input transfers only; the output calls take no flags.
  uint64_t flags = 0;
  std::string stream;  // input: what the unit's handle delivers
};

// What one run left behind, with every pointer as an offset.
struct ShapeRun {
  // Whether a_shape_of accepted the format, set in the interpreter's run as well. It stays false
  // when the record could not be started.
  bool shaped = false;
  riroze::StatementResult result{};
  std::string block;  // the unit block's bytes
  riroze::FormatState format{};
  std::string buffer;
  std::vector<std::string> items;
  std::vector<std::string> writes;
  std::vector<uint32_t> read_requests;
};

// Null becomes UINTPTR_MAX, which keeps it apart from offset 0, a pointer at the base itself. The
// subtraction is on integers, so a pointer outside the base's object still gives a defined number.
inline uintptr_t offset_in(const void* p, const void* base) {
  return p == nullptr ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
}

// Overwrites the pointer with its offset, so the field must not be dereferenced afterwards. A
// cursor 7 bytes into the buffer becomes 7 in both runs, although the two buffers lie at different
// addresses.
template <typename T>
void as_offset(T** field, const void* base) {
  *field = reinterpret_cast<T*>(offset_in(*field, base));
}

// Sets up a fresh unit, transfers the items, then turns what is left into values that two runs can
// compare. The order at the end matters: the buffer's bytes are copied while the pointers are
// real, then the pointers become offsets, and only then is the block copied.
inline ShapeRun run_shape_case(const ShapeCase& c, bool by_shape, Handle handle) {
  FakeHandle& fake = FakeFiles::current->handle(handle);
  fake = FakeHandle{};  // nothing left from an earlier case
  fake.type = riroze::platform::FILE_KIND_PIPE;
  if (c.input) fake.script.push_back(ReadStep{c.stream});
  TestUnit unit(c.input ? 5 : 6, handle, riroze::platform::FILE_KIND_PIPE);
  riroze::UnitBlock* u = unit.get();
  u->connection.set_record_type(c.record_type);
  u->connection.set_carriage_control(c.carriage_control);
  u->connection.set(riroze::UNIT_PAD_ON, c.pad_on);
  u->connection.set(riroze::UNIT_RECL_DEFAULTED, c.recl_defaulted);
  u->record.area_length = c.area_length;
  u->connection.recl = c.area_length - 2;
  // The limit is a pointer derived from the area length, so it has to be set again after the
  // length was changed directly.
  u->record.record_limit = u->record.buffer + u->record.area_length;
  // Gives both runs the same starting bytes, so a byte that only one path writes shows up as a
  // difference.
  std::memset(u->record.buffer, '#', u->record.buffer_capacity);

  std::vector<std::string> items = c.items;
  if (c.input) {
    for (std::string& item : items) item.assign(item.size(), '?');
  }
  std::vector<uint8_t> descriptor;
  std::vector<uint64_t> words;
  // Each item adds two descriptor bytes and two words, its length and its address; two items make
  // 4 words and, with the end pair, 6 descriptor bytes. The addresses point into these strings, so
  // items must not be resized or moved until the transfer is over.
  for (std::string& item : items) {
    descriptor.push_back(riroze::ITEM_CHARACTER);
    descriptor.push_back(4);
    words.push_back(item.size());
    words.push_back(reinterpret_cast<uint64_t>(item.data()));
  }
  descriptor.push_back(riroze::ITEM_END);
  descriptor.push_back(0);
  const uint64_t* item_block = c.no_item_block ? nullptr : words.data();

  ShapeRun run;
  const int first = c.input ? riroze::get_record(u) : riroze::begin_record(u);
  if (first != 0) {
    run.result = riroze::statement_failed(first);
  } else {
    riroze::reset_format_state(u->connection.format_state, c.format.data());
    riroze::AShape shape;
    run.shaped = riroze::a_shape_of(c.format.data(), &shape);
    if (c.input) {
      // A format without an A shape falls back to the interpreter here, and the comparison then
      // proves nothing about the A-shape path. Callers detect that through shaped.
      run.result = by_shape && run.shaped
                       ? riroze::transfer_input_a_shape(u, shape, c.flags, descriptor.data(), item_block)
                       : riroze::transfer_input_interpreted(u, c.flags, descriptor.data(), item_block);
    } else {
      run.result = by_shape && run.shaped
                       ? riroze::transfer_output_a_shape(u, shape, descriptor.data(), item_block)
                       : riroze::transfer_output_interpreted(u, descriptor.data(), item_block);
    }
    // Only an output transfer that succeeded completes its record, and a failure to complete
    // replaces the transfer's result.
    if (run.result.condition == 0 && !c.input) {
      const int completed = riroze::complete_record(u);
      if (completed != 0) run.result = riroze::statement_failed(completed);
    }
  }

  // Takes the furthest of the five record pointers, skipping null ones, as the end of the bytes
  // worth comparing.
  const char* high = u->record.buffer;
  for (const char* p : {u->record.cur, u->record.record_limit, u->record.record_high, u->record.record_start, u->record.next_record}) {
    if (p != nullptr && p > high) high = p;
  }
  run.buffer.assign(u->record.buffer, static_cast<std::size_t>(high - u->record.buffer));
  run.format = *u->connection.format_state;
  as_offset(&run.format.entry, c.format.data());
  as_offset(&run.format.start, c.format.data());
  for (char** p : {&u->record.cur, &u->record.pending_output, &u->record.record_limit, &u->record.record_start, &u->record.record_high,
                   &u->record.next_record}) {
    as_offset(p, u->record.buffer);
  }
  char* const buffer = u->record.buffer;
  riroze::FormatState* const format_state = u->connection.format_state;
  // The remaining pointers and the handle differ between runs by nature, so they are blanked
  // before the block's bytes are copied. The pointers are saved first and put back afterwards.
  u->record.buffer = nullptr;
  u->connection.format_state = nullptr;
  char* const name = u->connection.file_name;
  u->connection.handle = 0;
  u->connection.file_name = nullptr;
  run.block.assign(reinterpret_cast<const char*>(u), sizeof *u);
  u->record.buffer = buffer;  // for the unit's own release
  u->connection.format_state = format_state;
  u->connection.file_name = name;
  run.items = items;
  run.writes = fake.writes;
  run.read_requests = fake.read_requests;
  return run;
}

// Empty when both ways agree; otherwise what differs.
inline std::string compare_shape_case(const ShapeCase& c, bool* shaped = nullptr) {
  // Separate handles keep the writes and read requests of the two runs apart.
  const ShapeRun general = run_shape_case(c, false, kFileHandle);
  const ShapeRun fast = run_shape_case(c, true, kFileHandle + 1);
  if (shaped != nullptr) *shaped = fast.shaped;
  const riroze::StatementResult& a = general.result;
  const riroze::StatementResult& b = fast.result;
  // The source text is compared by content, after checking that both sides have one, because
  // strcmp must not get a null pointer.
  if (a.condition != b.condition || a.mode != b.mode || a.check != b.check ||
      (a.check_source == nullptr) != (b.check_source == nullptr) ||
      (a.check_source != nullptr && std::strcmp(a.check_source, b.check_source) != 0)) {
    return "result: " + std::to_string(a.condition) + "/" + std::to_string(a.check) + " against " +
           std::to_string(b.condition) + "/" + std::to_string(b.check);
  }
  if (general.buffer != fast.buffer) return "record buffer";
  // Both strings hold sizeof(UnitBlock) bytes, so the index reported is the offset of the
  // differing field in the block.
  for (std::size_t i = 0; i < general.block.size(); ++i) {
    if (general.block[i] != fast.block[i]) return "unit block at byte " + std::to_string(i);
  }
  const riroze::FormatState& f = general.format;
  const riroze::FormatState& g = fast.format;
  // A field added to FormatState is not compared until it is listed here. Unlike in the result
  // above, check_source is compared as a pointer, so both paths must name the same string object.
  if (f.entry != g.entry || f.start != g.start || f.reversion != g.reversion || f.depth != g.depth ||
      f.operation != g.operation || f.repeat != g.repeat || f.width != g.width || f.digits != g.digits ||
      f.exponent_digits != g.exponent_digits || f.data_edit_seen != g.data_edit_seen ||
      f.compiled_here != g.compiled_here || f.check_source != g.check_source || f.check != g.check) {
    return "format state";
  }
  if (general.items != fast.items) return "items";
  if (general.writes != fast.writes) return "writes";
  if (general.read_requests != fast.read_requests) return "reads";
  return "";
}

}  // namespace units_records_test
