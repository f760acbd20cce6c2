// The .trace correlation search and its line program, over small hand-built
// sections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/trace_lines.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
void put64(Bytes& b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v));
  put32(b, static_cast<uint32_t>(v >> 32));
}

// Line program instructions.
Bytes routine64(uint64_t start, const std::string& name) {
  Bytes b = {0x0C, 0};
  put16(b, static_cast<uint16_t>(name.size()));
  put64(b, start);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}
Bytes routine32(uint32_t start, const std::string& name) {
  Bytes b = {0x02, 0};
  put16(b, static_cast<uint16_t>(name.size()));
  put32(b, start);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}
Bytes op(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
Bytes op32(uint8_t code, uint32_t v) {
  Bytes b = {code};
  put32(b, v);
  return b;
}
Bytes op16(uint8_t code, uint16_t v) {
  Bytes b = {code};
  put16(b, v);
  return b;
}

struct Record {
  uint64_t start = 0x401000;
  uint32_t code_size = 0x100;
  std::vector<std::string> files = {"C:\\src\\solver.f90"};
  std::vector<Bytes> program;
  uint8_t kind = 10;
  uint16_t version = 2;
  uint8_t zero = 0;
  int64_t length = -1;  // -1: the real length
};

Bytes record_bytes(const Record& r) {
  Bytes b = {r.kind};
  put16(b, r.version);
  b.push_back(r.zero);
  put32(b, 0);  // length, patched below
  put64(b, r.start);
  put32(b, static_cast<uint32_t>(r.files.size()));
  put32(b, r.code_size);
  put16(b, 0);
  for (const std::string& f : r.files) {
    put16(b, static_cast<uint16_t>(f.size()));
    b.insert(b.end(), f.begin(), f.end());
  }
  for (const Bytes& i : r.program) b.insert(b.end(), i.begin(), i.end());
  const uint32_t length = r.length >= 0 ? static_cast<uint32_t>(r.length)
                                        : static_cast<uint32_t>(b.size());
  std::memcpy(&b[4], &length, 4);
  return b;
}

struct Outcome {
  bool found;
  std::string routine, line, source;
};

Outcome search(const Bytes& section, uint64_t pc) {
  riroze::FrameSource s;
  const bool found = riroze::correlate_trace_section(section.data(), section.size(), pc, &s);
  return {found, s.routine, s.line, s.source};
}

const uint64_t kStart = 0x401000;

struct ProgramCase {
  const char* name;
  std::vector<Bytes> program;
  uint64_t pc;
  Outcome expected;
};

// Each case shows as its name (in the test list too, which keeps the listed
// test names free of the object's bytes and addresses).
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class TracebackLineProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(TracebackLineProgram, Finds) {
  const ProgramCase& c = GetParam();
  Record r;
  r.code_size = 0x1000;
  r.files = {"C:\\src\\solver.f90", "/usr/src/kova/io.f90"};
  r.program = c.program;
  const Outcome got = search(record_bytes(r), c.pc);
  EXPECT_EQ(got.found, c.expected.found);
  EXPECT_EQ(got.routine, c.expected.routine);
  EXPECT_EQ(got.line, c.expected.line);
  EXPECT_EQ(got.source, c.expected.source);
}

const Outcome kUnknown = {false, "Unknown", "Unknown", "Unknown"};

INSTANTIATE_TEST_SUITE_P(
    Opcodes, TracebackLineProgram,
    ::testing::Values(
        // 0x80-0xBF: address += low 6 bits + 1, line += 1; the first step
        // that reaches the program counter names the line.
        ProgramCase{"short_steps",
                    {routine64(kStart, "fetestexcept"), op({0x04, 39}), op({0x83}), op({0x80})},
                    kStart + 5,
                    {true, "fetestexcept", "41", "C:\\src\\solver.f90"}},
        ProgramCase{"step_past_pc_counts",
                    {routine64(kStart, "r"), op({0x04, 10}), op({0x8F})},
                    kStart + 3,
                    {true, "r", "11", "C:\\src\\solver.f90"}},
        // 0x02: 32-bit start address.
        ProgramCase{"routine32",
                    {routine32(static_cast<uint32_t>(kStart), "low"), op({0x07, 0x1F})},
                    kStart + 0x10,
                    {true, "low", "0", "C:\\src\\solver.f90"}},
        // A routine that starts above the program counter ends the search.
        ProgramCase{"routine_above_pc",
                    {routine64(kStart + 0x20, "later"), op({0x07, 0x10})},
                    kStart + 0x10,
                    kUnknown},
        // An empty routine name keeps the routine set before.
        ProgramCase{"empty_name_keeps_routine",
                    {routine64(kStart, "outer"), routine64(kStart + 8, ""), op({0x07, 0})},
                    kStart + 9,
                    {true, "outer", "0", "C:\\src\\solver.f90"}},
        // No routine entry at all: the line is found, the routine is Unknown.
        ProgramCase{"no_routine",
                    {op({0x04, 5}), op32(0x09, static_cast<uint32_t>(kStart - 1))},
                    kStart,
                    {true, "Unknown", "5", "C:\\src\\solver.f90"}},
        // 0x03 switches to entry 1 of the file table.
        ProgramCase{"file_switch",
                    {routine64(kStart, "r"), op32(0x03, 1), op({0x81})},
                    kStart + 1,
                    {true, "r", "1", "/usr/src/kova/io.f90"}},
        ProgramCase{"file_index_out_of_table",
                    {routine64(kStart, "r"), op32(0x03, 2), op({0x81})},
                    kStart + 1,
                    kUnknown},
        // Signed line deltas of 8, 16 and 32 bits.
        ProgramCase{"line_deltas",
                    {routine64(kStart, "r"), op32(0x06, 100000), op16(0x05, 0xFFFE),
                     op({0x04, 0xFF}), op({0x81})},
                    kStart + 2,
                    {true, "r", "99998", "C:\\src\\solver.f90"}},
        ProgramCase{"negative_line_shows_unsigned",
                    {routine64(kStart, "r"), op({0x04, 0xFF}), op({0x07, 0})},
                    kStart + 1,
                    {true, "r", "4294967295", "C:\\src\\solver.f90"}},
        // 0xC0-0xFF: address += low 6 bits + 1, line += signed byte.
        ProgramCase{"long_step_signed_line",
                    {routine64(kStart, "r"), op({0x04, 50}), op({0xC3, 0xF6})},
                    kStart + 4,
                    {true, "r", "40", "C:\\src\\solver.f90"}},
        // 0x07, 0x08, 0x09: address += n + 1.
        ProgramCase{"address_steps_8_16_32",
                    {routine64(kStart, "r"), op({0x07, 0x0F}), op16(0x08, 0x00FF), op32(0x09, 0xFF),
                     op({0x04, 7}), op({0x80})},
                    kStart + 0x211,
                    {true, "r", "8", "C:\\src\\solver.f90"}},
        ProgramCase{"address_step_short_of_pc",
                    {routine64(kStart, "r"), op16(0x08, 0x00FF)},
                    kStart + 0x101,
                    kUnknown},
        // 0x0D: the found test alone, with 8 bytes it does not read.
        ProgramCase{"found_test_only",
                    {routine64(kStart + 4, "r"), op({0x04, 3}),
                     op({0x0D, 1, 2, 3, 4, 5, 6, 7, 8})},
                    kStart + 4,
                    {true, "r", "3", "C:\\src\\solver.f90"}},
        // 0x00 does nothing.
        ProgramCase{"nop",
                    {routine64(kStart, "r"), op({0x00}), op({0x00}), op({0x81})},
                    kStart + 2,
                    {true, "r", "1", "C:\\src\\solver.f90"}},
        // Any other first byte ends the search.
        ProgramCase{"bad_opcode",
                    {routine64(kStart, "r"), op({0x01}), op({0x81})},
                    kStart + 2,
                    kUnknown},
        ProgramCase{"bad_opcode_0x7f",
                    {routine64(kStart, "r"), op({0x7F}), op({0x81})},
                    kStart + 2,
                    kUnknown},
        // The record ends before the program counter is reached.
        ProgramCase{"program_ends_first",
                    {routine64(kStart, "r"), op({0x81})},
                    kStart + 8,
                    kUnknown},
        // An instruction cut by the end of the record.
        ProgramCase{"truncated_instruction",
                    {routine64(kStart, "r"), op({0x09, 0x10, 0x00})},
                    kStart + 8,
                    kUnknown}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

TEST(TracebackTraceSection, SkipsRecordsByCodeRangeAndPadding) {
  Record first;
  first.start = 0x1000;
  first.code_size = 0x40;
  first.program = {routine64(0x1000, "first"), op({0xBF})};
  Record second;
  second.start = 0x2000;
  second.code_size = 0x40;
  second.files = {"lib/second.f90"};
  second.program = {routine64(0x2000, "second"), op({0x04, 20}), op({0xBF})};
  Bytes section = {0, 0, 0};  // padding before the first record
  const Bytes a = record_bytes(first), b = record_bytes(second);
  section.insert(section.end(), a.begin(), a.end());
  section.push_back(0);  // and between records
  section.insert(section.end(), b.begin(), b.end());

  const Outcome in_second = search(section, 0x2010);
  EXPECT_TRUE(in_second.found);
  EXPECT_EQ(in_second.routine, "second");
  EXPECT_EQ(in_second.line, "21");
  EXPECT_EQ(in_second.source, "lib/second.f90");
  EXPECT_EQ(search(section, 0x1004).routine, "first");
  // The end of a code range is outside it; no record holds the address.
  EXPECT_FALSE(search(section, 0x2040).found);
  EXPECT_FALSE(search(section, 0x0FFF).found);
}

TEST(TracebackTraceSection, RejectsBadHeaders) {
  Record good;
  good.program = {routine64(kStart, "r"), op({0x81})};
  ASSERT_TRUE(search(record_bytes(good), kStart + 1).found);

  Record kind = good;
  kind.kind = 11;
  Record version = good;
  version.version = 3;
  Record zero = good;
  zero.zero = 1;
  Record short_length = good;
  short_length.length = 25;  // shorter than the header: would never move on
  for (const Record& r : {kind, version, zero, short_length}) {
    const Outcome got = search(record_bytes(r), kStart + 1);
    EXPECT_FALSE(got.found);
    EXPECT_EQ(got.routine, "Unknown");
  }
}

TEST(TracebackTraceSection, SectionShorterThanAHeaderIsUnusable) {
  Bytes section = {10, 2, 0, 0};
  put32(section, 0);
  section.resize(25, 0);
  EXPECT_FALSE(search(section, kStart).found);
  riroze::FrameSource none;
  EXPECT_FALSE(riroze::correlate_trace_section(nullptr, 0, kStart, &none));
  EXPECT_STREQ(none.line, "Unknown");
}

TEST(TracebackTraceSection, RecordLongerThanSectionIsReadOnlyToItsEnd) {
  Record r;
  r.program = {routine64(kStart, "r"), op({0x80}), op({0x80})};
  Bytes b = record_bytes(r);
  const uint32_t claimed = static_cast<uint32_t>(b.size() + 1000);
  std::memcpy(&b[4], &claimed, 4);
  EXPECT_EQ(search(b, kStart + 2).line, "2");
  b.pop_back();  // the second step is cut off
  EXPECT_FALSE(search(b, kStart + 2).found);
}

TEST(TracebackTraceSection, LongNamesAreCutToTheirFields) {
  Record r;
  r.files = {std::string(300, 'f')};
  r.program = {routine64(kStart, std::string(300, 'r')), op({0x81})};
  const Outcome got = search(record_bytes(r), kStart + 1);
  EXPECT_TRUE(got.found);
  EXPECT_EQ(got.routine, std::string(259, 'r'));
  EXPECT_EQ(got.source, std::string(259, 'f'));
}

}  // namespace
