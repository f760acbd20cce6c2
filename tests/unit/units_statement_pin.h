// What a record statement left behind, written out field by field with every
// pointer as an offset, and a digest of many such summaries. The tables of
// the statement tests pin the digest of each sweep of cases: the bytes that
// reached the platform, the unit's record and connection after the
// statement (its record count and byte counts among them), its conditions
// and errors. The digests were taken from the statements that carried these
// cases before their lanes became one road, whose equality the removed lane
// tests had shown case by case. A change that alters any of these fields in
// any case changes a digest; the sweep's description says which cases it
// holds. The contents of the format state are left out: nothing reads them
// after a statement.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "units/records/record_io.h"
#include "units/table/unit_block.h"

namespace units_records_test {

inline std::string pin_offset(const void* p, const void* base) {
  if (p == nullptr) return "-";
  return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(base)));
}

inline void pin_field(std::string* out, const char* name, const std::string& value) {
  *out += name;
  *out += '=';
  *out += value;
  *out += ';';
}

inline void pin_field(std::string* out, const char* name, uint64_t value) {
  pin_field(out, name, std::to_string(value));
}

// The statement's result and the unit after it; `capacity` bytes of its
// buffer, `node` its file node when it has one.
inline std::string pin_statement(const riroze::UnitBlock* u, const riroze::StatementResult& result,
                                 uint64_t capacity, const riroze::FileNode* node) {
  std::string s;
  pin_field(&s, "condition", static_cast<uint64_t>(static_cast<uint32_t>(result.condition)));
  pin_field(&s, "mode", static_cast<uint64_t>(result.mode));
  pin_field(&s, "check", static_cast<uint64_t>(result.check));
  pin_field(&s, "check-in", result.check_source == nullptr ? std::string("-") : std::string(result.check_source));
  const riroze::RecordCursor& r = u->record;
  const char* const base = r.buffer;
  pin_field(&s, "buffer", std::string(base, capacity));
  pin_field(&s, "capacity", r.buffer_capacity);
  pin_field(&s, "area", r.area_length);
  pin_field(&s, "cur", pin_offset(r.cur, base));
  pin_field(&s, "pending", pin_offset(r.pending_output, base));
  pin_field(&s, "limit", pin_offset(r.record_limit, base));
  pin_field(&s, "start", pin_offset(r.record_start, base));
  pin_field(&s, "high", pin_offset(r.record_high, base));
  pin_field(&s, "next", pin_offset(r.next_record, base));
  pin_field(&s, "unread", r.unread_count);
  pin_field(&s, "pad", r.pad_count);
  pin_field(&s, "ahead", r.read_ahead_present);
  pin_field(&s, "waiting", r.output_waiting);
  pin_field(&s, "added", r.terminator_added);
  const riroze::UnitConnection& c = u->connection;
  // The straight-out bit is worked out from the rest of the word, whose
  // every fact is pinned here.
  pin_field(&s, "word", c.mode & ~riroze::mode_bit(riroze::UNIT_STRAIGHT_OUT));
  pin_field(&s, "records", c.next_record_number);
  pin_field(&s, "written", c.bytes_written);
  pin_field(&s, "read", c.bytes_read);
  pin_field(&s, "recl", c.recl);
  pin_field(&s, "os-error", c.last_os_error);
  pin_field(&s, "state", c.format_state != nullptr);
  const riroze::StatementMarks& m = u->marks;
  pin_field(&s, "marks", uint64_t{m.error_handler} | uint64_t{m.end_handler} << 1 | uint64_t{m.eor_handler} << 2 |
                             uint64_t{m.silent_conversion} << 3 | uint64_t{m.closing_at_exit} << 4);
  if (node != nullptr) {
    pin_field(&s, "node", node->marks.bits());
    pin_field(&s, "node-unit", node->pending_unit == u ? "unit" : node->pending_unit == nullptr ? "-" : "other");
  }
  return s;
}

inline std::string pin_list(const std::vector<std::string>& list) {
  std::string s;
  for (const std::string& item : list) s += std::to_string(item.size()) + ":" + item + ",";
  return s;
}

template <class Number>
inline std::string pin_numbers(const std::vector<Number>& list) {
  std::string s;
  for (Number n : list) s += std::to_string(n) + ",";
  return s;
}

// FNV-1a over the summaries of a sweep, one after the other.
struct PinDigest {
  uint64_t value = 0xcbf29ce484222325ull;
  int cases = 0;
  void add(const std::string& summary) {
    for (unsigned char ch : summary) {
      value ^= ch;
      value *= 0x100000001b3ull;
    }
    value ^= 0xff;
    value *= 0x100000001b3ull;
    ++cases;
  }
};

// The pinned outcome of one sweep: how many cases it holds and their digest.
struct PinnedSweep {
  const char* what;
  int cases;
  uint64_t digest;
};

// A sweep's digest held against its pinned row; a changed digest is shown,
// in hexadecimal, after the row's name.
inline void expect_pinned(const PinDigest& digest, const PinnedSweep& pinned) {
  EXPECT_EQ(digest.cases, pinned.cases) << pinned.what;
  EXPECT_EQ(digest.value, pinned.digest) << pinned.what << " " << std::hex << digest.value;
}

}  // namespace units_records_test
