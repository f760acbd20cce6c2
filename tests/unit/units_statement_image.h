// What a record statement left behind, in a form that two runs on two units
// built alike can compare: the result, the last error, the record buffer,
// every byte of the unit block with its pointers as offsets, the format
// state and the file node. Shared by the tests that run a fast path and the
// general statement on the same case.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "units/formats/format.h"
#include "units/formats/items.h"
#include "units/records/record_io.h"
#include "units/table/unit_block.h"

namespace units_records_test {

inline uintptr_t offset_in(const void* p, const void* base) {
  return p == nullptr ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
}

// The item list of a statement over the given items: a character item each
// (the last of another kind when asked), then the end entry.
struct ItemList {
  std::vector<uint8_t> descriptor;
  std::vector<uint64_t> words;

  ItemList(std::vector<std::string>& items, bool last_unsupported) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      descriptor.push_back(last_unsupported && i + 1 == items.size() ? 0x39 : riroze::ITEM_CHARACTER);
      descriptor.push_back(4);
      words.push_back(items[i].size());
      words.push_back(reinterpret_cast<uint64_t>(items[i].data()));
    }
    descriptor.push_back(riroze::ITEM_END);
    descriptor.push_back(0);
  }
};

struct StatementImage {
  riroze::StatementResult result{};
  uint32_t last_error = 0;
  std::string buffer;  // the buffer's first `capacity` bytes
  std::string block;
  riroze::FormatState format{};
  riroze::FileNode node{};
};

// The image of `u` after a statement that ran on `format` with `node` as its
// file node (or none) and `own_state` as the unit's own format state. The
// block leaves out what differs between two runs by construction (the
// handle, the name, the addresses of the node and of the format state); it
// is put back for the unit's release, and a format state that the statement
// allocated is freed.
inline StatementImage take_image(riroze::UnitBlock* u, riroze::StatementResult result, uint64_t capacity,
                                 const riroze::FileNode& node, const uint32_t* format,
                                 riroze::FormatState* own_state) {
  StatementImage image;
  image.result = result;
  image.last_error = riroze::platform::files().get_last_error();
  // A buffer grown by the statement has unset bytes beyond its old size.
  image.buffer.assign(u->record.buffer, capacity);
  riroze::FormatState* const state = u->connection.format_state;
  if (state != nullptr) {
    image.format = *state;
    image.format.entry = reinterpret_cast<const uint8_t*>(offset_in(image.format.entry, format));
    image.format.start = reinterpret_cast<const uint8_t*>(offset_in(image.format.start, format));
  }
  image.node = node;
  image.node.pending_unit = reinterpret_cast<riroze::UnitBlock*>(offset_in(node.pending_unit, u));

  char* const base = u->record.buffer;
  for (char** p : {&u->record.cur, &u->record.pending_output, &u->record.record_limit, &u->record.record_start,
                   &u->record.record_high, &u->record.next_record}) {
    *p = reinterpret_cast<char*>(offset_in(*p, base));
  }
  char* const name = u->connection.file_name;
  const riroze::platform::Handle handle = u->connection.handle;
  u->record.buffer = nullptr;
  u->connection.handle = 0;
  u->connection.file_name = nullptr;
  u->connection.format_state = reinterpret_cast<riroze::FormatState*>(state == nullptr ? 0 : 1);
  u->connection.file_node = reinterpret_cast<riroze::FileNode*>(offset_in(u->connection.file_node, &node));
  image.block.assign(reinterpret_cast<const char*>(u), sizeof *u);
  u->record.buffer = base;
  u->connection.handle = handle;
  u->connection.file_name = name;
  u->connection.file_node = nullptr;
  if (state != nullptr && state != own_state) riroze::free_format_state(state);
  u->connection.format_state = own_state;
  return image;
}

// Empty when two images agree; otherwise what differs. The format state's
// contents count only when asked for: a plain statement leaves them as they
// were, and nothing reads them after a statement.
inline std::string image_difference(const StatementImage& general, const StatementImage& other,
                                    bool with_format_state) {
  const riroze::StatementResult& a = general.result;
  const riroze::StatementResult& b = other.result;
  if (a.condition != b.condition || a.mode != b.mode || a.check != b.check ||
      (a.check_source == nullptr) != (b.check_source == nullptr)) {
    return "result " + std::to_string(a.condition) + " against " + std::to_string(b.condition);
  }
  if (general.last_error != other.last_error) return "last error";
  if (general.buffer != other.buffer) return "record buffer";
  if (general.block != other.block) {
    for (std::size_t i = 0; i < general.block.size(); ++i) {
      if (general.block[i] != other.block[i]) return "unit block at byte " + std::to_string(i);
    }
  }
  const riroze::FormatState& f = general.format;
  const riroze::FormatState& g = other.format;
  if (with_format_state &&
      (f.entry != g.entry || f.start != g.start || f.reversion != g.reversion || f.depth != g.depth ||
       f.operation != g.operation || f.repeat != g.repeat || f.width != g.width || f.digits != g.digits ||
       f.exponent_digits != g.exponent_digits || f.data_edit_seen != g.data_edit_seen ||
       f.compiled_here != g.compiled_here || f.check_source != g.check_source || f.check != g.check)) {
    return "format state";
  }
  const riroze::FileNode& m = general.node;
  const riroze::FileNode& n = other.node;
  if (m.marks.bits() != n.marks.bits() || m.pending_unit != n.pending_unit) {
    return "file node";
  }
  return "";
}

}  // namespace units_records_test
