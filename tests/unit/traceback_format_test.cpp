// The traceback text: header, brief lines with their cuts, verbose blocks, the
// register dump and the overflow behaviour of a nearly full report buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "diagnostics/trace_lines.h"
#include "diagnostics/traceback_format.h"
#include "support/fake_environment.h"

namespace {

using riroze::FrameSource;
using riroze::TraceState;
using riroze::platform::StackFrame;

// The column titles of a brief trace, 88 characters with the newline. The capacity sums below use
// 88 as a plain number, so a change of width has to be carried there too.
const char kHeader[] =
    "Image              PC                Routine            Line        Source             \n";
// Has 56 characters and is written after the text has been cut, so it must fit in the
// kTraceEndReserve bytes held back at the end of the buffer.
const char kOverflowLine[] = "\nStack trace buffer overflow; further frames not shown.\n";

// Only the program counter varies between tests. The stack address gets its own segment and mode,
// and the four parameters differ, so a mixed-up column shows in the verbose block.
StackFrame frame_at(uint64_t pc) {
  StackFrame f = {};
  f.pc = {pc, 0, riroze::platform::ADDRESS_MODE_FLAT};
  f.return_address = {0x140001234, 0, riroze::platform::ADDRESS_MODE_FLAT};
  f.frame = {0x22FE40, 0, riroze::platform::ADDRESS_MODE_FLAT};
  f.stack = {0x22FE00, 0x2B, riroze::platform::ADDRESS_MODE_REAL};
  f.params[0] = 1;
  f.params[1] = 0xFFFFFFFFFFFFFFFFull;
  f.params[2] = 0x10;
  f.params[3] = 0xABCDEF;
  return f;
}

// snprintf cuts each text to the size of its field and terminates it, so the cuts checked in the
// brief lines can be made later, by the formatter, as long as the fields are wider than the
// columns.
FrameSource source_of(const char* routine, const char* line, const char* path) {
  FrameSource s;
  std::snprintf(s.routine, sizeof s.routine, "%s", routine);
  std::snprintf(s.line, sizeof s.line, "%s", line);
  std::snprintf(s.source, sizeof s.source, "%s", path);
  return s;
}

// A brief line keeps 17 characters of the image, 17 of the routine and 10 of the line number,
// which is aligned to the right. The path loses everything up to its last separator, of either
// kind: C:\src\dir/solver.f90 becomes solver.f90.
TEST(TracebackBriefFormat, HeaderAndLinesWithTheirCuts) {
  std::vector<char> buffer(4096, '\0');
  TraceState state;
  riroze::begin_trace(&state, buffer.data(), buffer.size(), false);

  FrameSource unknown;
  riroze::set_unknown_source(&unknown);
  // A return of 0 means the frame was written and the walk may go on. The other tests show the two
  // values that stop it.
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x1400015A2), "kova-check.exe", unknown), 0);
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x7FF81234ABCD),
                                   "a_very_long_image_name.dll",
                                   source_of("a_routine_name_longer_than_17", "12345678901",
                                             "C:\\src\\dir/solver.f90")),
            0);
  const std::string text = buffer.data();
  EXPECT_EQ(text, std::string(kHeader) +
                      "kova-check.exe     00000001400015A2  Unknown               Unknown  Unknown\n"
                      "a_very_long_image  00007FF81234ABCD  a_routine_name_lo  1234567890  solver.f90\n");
  // Keeps the exported length in step with the text, since code that relies on the constant would
  // otherwise miscount the space left.
  EXPECT_EQ(std::strlen(kHeader), riroze::kTraceHeaderLength);
  EXPECT_EQ(state.count, 2u);
}

// A zero program counter yields no line, yet the header is there: it is written when the first
// frame is described, even if that frame turns out to be the end.
TEST(TracebackBriefFormat, FrameWithoutProgramCounterEndsTheStack) {
  std::vector<char> buffer(1024, '\0');
  TraceState state;
  riroze::begin_trace(&state, buffer.data(), buffer.size(), false);
  FrameSource unknown;
  riroze::set_unknown_source(&unknown);
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0), "x", unknown),
            riroze::platform::VISIT_END_OF_STACK);
  EXPECT_EQ(std::string(buffer.data()), kHeader);
}

// A line is written only while used + its length stays below the capacity;
// otherwise the text is cut at the capacity and overflow is reported.
TEST(TracebackBriefFormat, LineThatDoesNotFitIsCutAtTheCapacity) {
  FrameSource unknown;
  riroze::set_unknown_source(&unknown);
  // Capacity for the header and exactly one 76-byte line (69 + "Unknown"), plus one.
  const std::size_t capacity = 88 + 76 + 1;
  // begin_trace takes the reserve off the size it is given, so it is added here to arrive at
  // exactly the capacity wanted.
  std::vector<char> buffer(capacity + riroze::kTraceEndReserve, '\0');
  TraceState state;
  riroze::begin_trace(&state, buffer.data(), buffer.size(), false);
  EXPECT_EQ(state.capacity, capacity);
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x10), "img", unknown), 0);
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x20), "img", unknown),
            riroze::platform::VISIT_OVERFLOW);
  EXPECT_EQ(state.used, capacity);
  // The overflow line goes behind the cut text, into the reserve. The text may therefore end
  // beyond the capacity, but with its terminator it must still fit the buffer.
  riroze::end_trace(&state, riroze::platform::WALK_OVERFLOW);
  const std::string text = buffer.data();
  EXPECT_EQ(text.size(), capacity + std::strlen(kOverflowLine));
  EXPECT_EQ(text.substr(capacity), kOverflowLine);
  EXPECT_EQ(text.substr(88 + 76, 1), "i");  // the cut second line
  EXPECT_LT(text.size(), buffer.size());
}

// Two of the five statuses add a line; the others leave the text alone. No frame is described
// here, so the expected text has no header either: begin_trace alone writes nothing.
TEST(TracebackBriefFormat, EndLines) {
  struct Case {
    int status;
    const char* line;
  };
  const Case cases[] = {
      {riroze::platform::WALK_NO_SYMBOL_HANDLER, "\nStack trace terminated abnormally.\n"},
      {riroze::platform::WALK_OVERFLOW, kOverflowLine},
      {riroze::platform::WALK_COMPLETE, ""},
      {riroze::platform::WALK_WALKER_FAILED, ""},
      {riroze::platform::WALK_EXCEPTION, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(200, '\0');
    TraceState state;
    riroze::begin_trace(&state, buffer.data(), buffer.size(), false);
    riroze::end_trace(&state, c.status);
    EXPECT_EQ(std::string(buffer.data()), c.line) << c.status;
  }
}

// append_traceback itself, behind a report that leaves fewer than 146 bytes of
// the 16384-byte buffer: part of the header, then the overflow line, and
// never a byte beyond the buffer.
TEST(TracebackBriefFormat, NearlyFullReportBufferGetsPartOfTheHeader) {
  test_support::FakeEnvironment env;  // no verbose variable set
  // append_traceback is given no size and has to work from kReportBufferSize, so the 64 extra
  // bytes reveal a write past that limit.
  std::vector<char> buffer(riroze::kReportBufferSize + 64, 'Z');  // guard bytes behind
  // With 120 bytes left, less a reserve that has to hold the 56-character overflow line, fewer
  // than 64 remain for text. The 88-character header cannot fit whole.
  const std::size_t left = 120;
  const std::size_t report = riroze::kReportBufferSize - left;
  std::memset(buffer.data(), 'r', report);
  // The terminator marks where the report ends, and the trace is appended from there. The text
  // checked below starts at this byte.
  buffer[report] = '\0';
  riroze::append_traceback(nullptr, buffer.data());
  const std::string text(buffer.data() + report);
  const std::size_t capacity = left - riroze::kTraceEndReserve;
  EXPECT_EQ(text, std::string(kHeader).substr(0, capacity) + kOverflowLine);
  EXPECT_EQ(buffer[riroze::kReportBufferSize], 'Z');
}

// The verbose form, chosen by the last argument of begin_trace, keeps the full source path that a
// brief line would shorten. The introduction precedes frame 0, and the number in each rule comes
// from the running count in the state.
TEST(TracebackVerboseFormat, BlockLayout) {
  std::vector<char> buffer(4096, '\0');
  TraceState state;
  riroze::begin_trace(&state, buffer.data(), buffer.size(), true);
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x1400015A2), "kova-check.exe",
                                   source_of("fetestexcept", "41", "C:\\src\\fenv.c")),
            0);
  const std::string expected =
      "\n\nTraceback symbolic or hex stack dump follows:\n\n"
      "--------- Frame # 0 ---------------------------------------\n"
      "\n"
      "Image:         kova-check.exe\n"
      "PC:            00000001400015A2\n"
      "Routine name:  fetestexcept\n"
      "Source file:   C:\\src\\fenv.c\n"
      "Line number:   41\n"
      "\n"
      "Info from StackFrame is:\n"
      "\n"
      "PC.Offset:       00000001400015A2  PC.Segment:       0000  PC.Mode:       AddrModeFlat\n"
      "Return.Offset:   0000000140001234  Return.Segment:   0000  Return.Mode:   AddrModeFlat\n"
      "Frame.Offset:    000000000022FE40  Frame.Segment:    0000  Frame.Mode:    AddrModeFlat\n"
      "Stack.Offset:    000000000022FE00  Stack.Segment:    002B  Stack.Mode:    AddrModeReal\n"
      "\n"
      "Params[0]:       0000000000000001  Params[1]:   FFFFFFFFFFFFFFFF\n"
      "Params[2]:       0000000000000010  Params[3]:   0000000000ABCDEF\n"
      "\n";
  EXPECT_EQ(std::string(buffer.data()), expected);
  FrameSource unknown;
  riroze::set_unknown_source(&unknown);
  // Same state and buffer as before, so this block is appended and numbered 1. The search covers
  // only its rule line, as the layout has been compared in full above.
  EXPECT_EQ(riroze::describe_frame(&state, frame_at(0x10), "x", unknown), 0);
  EXPECT_NE(std::string(buffer.data()).find("--------- Frame # 1 ---"), std::string::npos);
}

// Builds a context in which only the section flags vary. The registers are filled whatever the
// flags say, so a section missing from the dump was left out because of the flags, not for want of
// values.
riroze::ProcessorContext sample_context(uint32_t flags) {
  riroze::ProcessorContext c = {};
  c.flags = flags;
  c.eflags = 0x10246;
  c.cs = 0x33;
  c.ss = 0x2B;
  c.ds = 0x2B;
  c.es = 0x2B;
  c.fs = 0x53;
  c.gs = 0x2B;
  c.rip = 0x1400015A2;
  c.rsp = 0x22FE00;
  c.rbp = 0x22FE40;
  uint64_t* integers[] = {&c.rax, &c.rbx, &c.rcx, &c.rdx, &c.rsi, &c.rdi, &c.r8, &c.r9,
                          &c.r10, &c.r11, &c.r12, &c.r13, &c.r14, &c.r15};
  // Gives each register a repeated hex digit of its own, from 1 in rax to E in r15, so that two
  // swapped registers are easy to spot in the dump.
  for (int i = 0; i < 14; ++i) *integers[i] = 0x1111111111111111ull * (i % 15 + 1);
  // The low half comes first in the initializer and the high half second, while the dump prints
  // them the other way round. Register 10 holds {0xA, 0xF000000000000A} and prints as
  // 00F000000000000A followed by 000000000000000A.
  for (int i = 0; i < 16; ++i) c.xmm[i] = {static_cast<uint64_t>(i), 0xF0000000000000ull + i};
  return c;
}

TEST(TracebackRegisterDump, AllSections) {
  std::vector<char> buffer(4096, '\0');
  // Eight characters of earlier text, which the dump must keep and continue from. They are split
  // off below before the comparison.
  std::strcpy(buffer.data(), "report\r\n");
  riroze::append_register_dump(buffer.data(), buffer.size(), sample_context(0x10001F));
  const std::string text = buffer.data();
  EXPECT_EQ(text.substr(0, 8), "report\r\n");
  const std::string dump = text.substr(8);
  // Each XMM register: its high 64 bits, then its low 64 bits.
  const std::string xmm =
      "Exception Context:  Processor XMM Registers.\n\n"
      "Xmm0:  00F00000000000000000000000000000  Xmm1:  00F00000000000010000000000000001\n"
      "Xmm2:  00F00000000000020000000000000002  Xmm3:  00F00000000000030000000000000003\n"
      "Xmm4:  00F00000000000040000000000000004  Xmm5:  00F00000000000050000000000000005\n"
      "Xmm6:  00F00000000000060000000000000006  Xmm7:  00F00000000000070000000000000007\n"
      "Xmm8:  00F00000000000080000000000000008  Xmm9:  00F00000000000090000000000000009\n"
      "Xmm10: 00F000000000000A000000000000000A  Xmm11: 00F000000000000B000000000000000B\n"
      "Xmm12: 00F000000000000C000000000000000C  Xmm13: 00F000000000000D000000000000000D\n"
      "Xmm14: 00F000000000000E000000000000000E  Xmm15: 00F000000000000F000000000000000F\n"
      "\n\n";
  const std::string control_to_segments =
      "\nHex Dump Of Exception Record Context Information:\n\n"
      "Exception Context:  Processor Control and Status Registers.\n\n"
      "EFlags:  00010246\n"
      "CS:  00000033  EIP:  00000001400015A2  SS:   0000002B\n"
      "RSP:  000000000022FE00  RBP:  000000000022FE40\n\n"
      "Exception Context:  Processor Integer Registers.\n\n"
      "RAX: 1111111111111111  RBX: 2222222222222222  RCX: 3333333333333333\n"
      "RDX: 4444444444444444  RSI: 5555555555555555  RDI: 6666666666666666\n"
      "R8:  7777777777777777  R9:  8888888888888888  R10: 9999999999999999\n"
      "R11: AAAAAAAAAAAAAAAA  R12: BBBBBBBBBBBBBBBB  R13: CCCCCCCCCCCCCCCC\n"
      "R14: DDDDDDDDDDDDDDDD  R15: EEEEEEEEEEEEEEEE\n\n"
      "Exception Context:  Processor Segment Registers.\n\n"
      "DS:  0000002B  ES:   0000002B  FS:   00000053  GS:   0000002B\n\n";
  // Comparing the whole text also fixes the order: control, integer and segment registers, then
  // XMM last.
  EXPECT_EQ(dump, control_to_segments + xmm);
}

// The low bits pick the sections: 1 for control, 2 for integer and 4 for segments, so 0x100005
// gives control and segments without integer. The XMM section has no bit of its own in these
// cases: it appears with both nonzero values, and zero flags append nothing at all.
TEST(TracebackRegisterDump, FlagsChooseTheSections) {
  struct Case {
    uint32_t flags;
    bool control, integer, segments, anything;
  };
  const Case cases[] = {
      {0, false, false, false, false},
      {0x100002, false, true, false, true},
      {0x100005, true, false, true, true},
  };
  for (const Case& c : cases) {
    // Zero-filled, so the dump starts from an empty string and an untouched buffer reads back as
    // empty.
    std::vector<char> buffer(4096, '\0');
    riroze::append_register_dump(buffer.data(), buffer.size(), sample_context(c.flags));
    const std::string text = buffer.data();
    EXPECT_EQ(!text.empty(), c.anything) << c.flags;
    EXPECT_EQ(text.find("Control and Status") != std::string::npos, c.control) << c.flags;
    EXPECT_EQ(text.find("Integer Registers") != std::string::npos, c.integer) << c.flags;
    EXPECT_EQ(text.find("Segment Registers") != std::string::npos, c.segments) << c.flags;
    EXPECT_EQ(text.find("XMM Registers") != std::string::npos, c.anything) << c.flags;
  }
}

TEST(TracebackRegisterDump, NeverWritesBeyondItsBuffer) {
  // The vector is larger than the 200 bytes passed on, so an overrun lands in memory the test owns
  // and can inspect. The filler also exposes a missing terminator, because strlen would run on
  // past 199.
  std::vector<char> buffer(300, 'Z');
  buffer[0] = '\0';
  riroze::append_register_dump(buffer.data(), 200, sample_context(0x10001F));
  // A full dump is far longer than 200 bytes, so it is cut to 199 characters plus the terminator,
  // and byte 200 keeps its filler.
  EXPECT_EQ(std::strlen(buffer.data()), 199u);
  EXPECT_EQ(buffer[200], 'Z');
}

}  // namespace
