// The traceback text: heading, brief lines, verbose frame blocks, register
// dump and end lines, each cut at the trace's capacity.
#include "diagnostics/traceback_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace riroze {

namespace {

// The precision in each field cuts a long name and the width pads a short one, so the columns
// hold. The five widths, 19 + 18 + 19 + 12 + 19, and the LF make 88 bytes, which is
// kTraceHeaderLength.
constexpr char kBriefHeaderFormat[] = "%-19.19s%-18.18s%-19.19s%-12.12s%-19.19s\n";
// Each cell is two blanks narrower than its heading column, as with 17 + 2 under the 19 of Image.
// Only the last field, the source file name, has no limit. Change these widths together with the
// heading's and with the 69 in describe_frame.
constexpr char kBriefLineFormat[] = "%-17.17s  %16.16llX  %-17.17s  %10.10s  %s\n";
constexpr char kVerboseHeading[] = "\n\nTraceback symbolic or hex stack dump follows:\n\n";
constexpr char kAbnormalEnd[] = "\nStack trace terminated abnormally.\n";
// With 56 characters and the NUL this line takes 57 bytes, the value of kTraceEndReserve; a longer
// text needs a larger reserve.
constexpr char kOverflowEnd[] = "\nStack trace buffer overflow; further frames not shown.\n";

// Fixed bytes of a verbose block besides its variable fields.
constexpr std::size_t kVerboseBlockFixed = 616;

// Indexed by the mode number, so the order matters.
const char* const kModeNames[4] = {"AddrMode1616", "AddrMode1632", "AddrModeReal",
                                   "AddrModeFlat"};

// The mask keeps the index within the four names whatever the frame holds: a mode of 7 reads entry
// 3, AddrModeFlat.
const char* mode_name(uint32_t mode) { return kModeNames[mode & 3]; }

// Formats into a scratch buffer; returns the length (cut to the scratch size).
std::size_t format_scratch(char* scratch, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(scratch, size, format, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf answers with the length the full text would need, not what it stored. A text of 1600
  // characters in a 1536-byte scratch therefore counts as 1535, the last byte being the NUL.
  return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

// Puts `length` bytes of `text` into the trace when used + reckoned stays below
// the capacity; otherwise what fits up to the capacity, and reports overflow.
int put_text(TraceState* state, const char* text, std::size_t length, std::size_t reckoned) {
  // The comparison is strict, so an exact fit takes the overflow path: with capacity 100 and 12
  // used, the 88-byte heading is copied whole and still reported as overflow.
  if (state->used + reckoned < state->capacity) {
    std::memcpy(state->output + state->used, text, length);
    state->used += length;
    state->output[state->used] = '\0';
    return 0;
  }
  // The cut may fall in the middle of a line. The NUL then goes to output[capacity] at the
  // furthest, one byte behind the room for frame text.
  std::size_t room = state->capacity > state->used ? state->capacity - state->used : 0;
  if (room > length) room = length;
  std::memcpy(state->output + state->used, text, room);
  state->used += room;
  state->output[state->used] = '\0';
  return platform::VISIT_OVERFLOW;
}

}  // namespace

// The result points into `path` and lives no longer than it. A path without a separator comes back
// whole, so "Unknown" stays as it is; one that ends in a separator gives an empty name.
const char* path_base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// Sets every field, as the caller's TraceState starts uninitialised. With 1000 bytes left, frame
// text may use 943. Nothing is written here; the zero count makes the first describe_frame call
// put the heading.
void begin_trace(TraceState* state, char* output, std::size_t bytes_left, bool verbose) {
  state->output = output;
  state->capacity = bytes_left > kTraceEndReserve ? bytes_left - kTraceEndReserve : 0;
  state->used = 0;
  state->verbose = verbose;
  state->count = 0;
}

int describe_frame(TraceState* state, const platform::StackFrame& frame, const char* image,
                   const FrameSource& source) {
  // Large enough for a verbose block with three 260-byte names.
  char scratch[1536];
  // The count rises only after a frame's text has gone in whole, so it also tells whether the
  // heading is still due.
  if (state->count == 0) {
    if (state->verbose) {
      const std::size_t n = sizeof kVerboseHeading - 1;
      if (put_text(state, kVerboseHeading, n, n) != 0) return platform::VISIT_OVERFLOW;
    } else {
      const std::size_t n = format_scratch(scratch, sizeof scratch, kBriefHeaderFormat, "Image",
                                           "PC", "Routine", "Line", "Source");
      if (put_text(state, scratch, n, n) != 0) return platform::VISIT_OVERFLOW;
    }
  }
  const uint64_t pc = frame.pc.offset;
  // Tested after the heading, so a walk whose first frame has no program counter still leaves a
  // heading with no frames under it.
  if (pc == 0) return platform::VISIT_END_OF_STACK;

  std::size_t n = 0;
  std::size_t reckoned = 0;
  if (!state->verbose) {
    // The brief line shows the bare file name, while the verbose block prints the source path in
    // full.
    const char* base = path_base_name(source.source);
    n = format_scratch(scratch, sizeof scratch, kBriefLineFormat, image,
                       static_cast<unsigned long long>(pc), source.routine, source.line, base);
    // The fixed part of the line is 17 + 2 + 16 + 2 + 17 + 2 + 10 + 2 characters and the LF, 69 in
    // all; only the file name varies.
    reckoned = 69 + std::strlen(base);
  } else {
    // Formatted apart because its length enters the reckoning below; ten digits and the NUL fit.
    char number[16];
    std::snprintf(number, sizeof number, "%u", state->count);
    n = format_scratch(
        scratch, sizeof scratch,
        "--------- Frame # %s ---------------------------------------\n"
        "\n"
        "Image:         %s\n"
        "PC:            %016llX\n"
        "Routine name:  %s\n"
        "Source file:   %s\n"
        "Line number:   %s\n"
        "\n"
        "Info from StackFrame is:\n"
        "\n"
        "PC.Offset:       %016llX  PC.Segment:       %04X  PC.Mode:       %s\n"
        "Return.Offset:   %016llX  Return.Segment:   %04X  Return.Mode:   %s\n"
        "Frame.Offset:    %016llX  Frame.Segment:    %04X  Frame.Mode:    %s\n"
        "Stack.Offset:    %016llX  Stack.Segment:    %04X  Stack.Mode:    %s\n"
        "\n"
        "Params[0]:       %016llX  Params[1]:   %016llX\n"
        "Params[2]:       %016llX  Params[3]:   %016llX\n"
        "\n",
        number, image, static_cast<unsigned long long>(pc), source.routine, source.source,
        source.line, static_cast<unsigned long long>(frame.pc.offset), frame.pc.segment,
        mode_name(frame.pc.mode), static_cast<unsigned long long>(frame.return_address.offset),
        frame.return_address.segment, mode_name(frame.return_address.mode),
        static_cast<unsigned long long>(frame.frame.offset), frame.frame.segment,
        mode_name(frame.frame.mode), static_cast<unsigned long long>(frame.stack.offset),
        frame.stack.segment, mode_name(frame.stack.mode),
        static_cast<unsigned long long>(frame.params[0]),
        static_cast<unsigned long long>(frame.params[1]),
        static_cast<unsigned long long>(frame.params[2]),
        static_cast<unsigned long long>(frame.params[3]));
    // The sum follows the %s fields of the format above, so a field added there belongs here too.
    // With three names of 259 characters, a line text of 39, four modes of 12 and a ten-digit
    // number it comes to 1490, below the scratch size.
    reckoned = kVerboseBlockFixed + std::strlen(number) + std::strlen(image) +
               std::strlen(source.routine) + std::strlen(source.source) +
               std::strlen(source.line) + std::strlen(mode_name(frame.pc.mode)) +
               std::strlen(mode_name(frame.return_address.mode)) +
               std::strlen(mode_name(frame.frame.mode)) + std::strlen(mode_name(frame.stack.mode));
  }
  const int answer = put_text(state, scratch, n, reckoned);
  if (answer != 0) return answer;
  state->count += 1;
  return platform::VISIT_CONTINUE;
}

// Only two statuses add a line; after any other the text stays as the last frame left it.
void end_trace(TraceState* state, int status) {
  const char* line = nullptr;
  if (status == platform::WALK_NO_SYMBOL_HANDLER) line = kAbnormalEnd;
  if (status == platform::WALK_OVERFLOW) line = kOverflowEnd;
  if (line == nullptr) return;
  // The reserve behind the capacity always holds the longer line and its NUL.
  const std::size_t n = std::strlen(line);
  // Starts on the NUL that ended the frame text and brings its own with the extra byte.
  std::memcpy(state->output + state->used, line, n + 1);
  state->used += n;
}

// `text` must already hold a NUL within `buffer_size`, which append_traceback checks first. It
// measures the length again after this call, so the trace starts behind the dump.
void append_register_dump(char* text, std::size_t buffer_size, const ProcessorContext& c) {
  if (c.flags == 0) return;
  std::size_t at = std::strlen(text);
  // All pieces go through this one writer, which moves `at` along. Once a piece is cut, `at` rests
  // on the final NUL and later calls add nothing: at 16380 of 16384, a ten-character piece stores
  // three and leaves `at` at 16383.
  auto put = [&](const char* format, auto... args) {
    if (at + 1 >= buffer_size) return;
    const int n = std::snprintf(text + at, buffer_size - at, format, args...);
    if (n < 0) return;
    at += static_cast<std::size_t>(n) < buffer_size - at ? static_cast<std::size_t>(n)
                                                          : buffer_size - at - 1;
  };
  using ull = unsigned long long;
  put("%s", "\nHex Dump Of Exception Record Context Information:\n\n");
  // Each of the three flag bits admits its own block, so a partial context prints just the groups
  // it holds.
  if ((c.flags & kContextHasControl) != 0) {
    put("%s", "Exception Context:  Processor Control and Status Registers.\n\n");
    put("EFlags:  %08X\n", c.eflags);
    put("CS:  %08X  EIP:  %016llX  SS:   %08X\n", static_cast<unsigned>(c.cs),
        static_cast<ull>(c.rip), static_cast<unsigned>(c.ss));
    put("RSP:  %016llX  RBP:  %016llX\n\n", static_cast<ull>(c.rsp), static_cast<ull>(c.rbp));
  }
  if ((c.flags & kContextHasInteger) != 0) {
    put("%s", "Exception Context:  Processor Integer Registers.\n\n");
    // The casts match %llX, since `put` hands its arguments on to snprintf without converting
    // them.
    put("RAX: %016llX  RBX: %016llX  RCX: %016llX\n", static_cast<ull>(c.rax),
        static_cast<ull>(c.rbx), static_cast<ull>(c.rcx));
    put("RDX: %016llX  RSI: %016llX  RDI: %016llX\n", static_cast<ull>(c.rdx),
        static_cast<ull>(c.rsi), static_cast<ull>(c.rdi));
    put("R8:  %016llX  R9:  %016llX  R10: %016llX\n", static_cast<ull>(c.r8),
        static_cast<ull>(c.r9), static_cast<ull>(c.r10));
    put("R11: %016llX  R12: %016llX  R13: %016llX\n", static_cast<ull>(c.r11),
        static_cast<ull>(c.r12), static_cast<ull>(c.r13));
    put("R14: %016llX  R15: %016llX\n\n", static_cast<ull>(c.r14), static_cast<ull>(c.r15));
  }
  if ((c.flags & kContextHasSegments) != 0) {
    put("%s", "Exception Context:  Processor Segment Registers.\n\n");
    put("DS:  %08X  ES:   %08X  FS:   %08X  GS:   %08X\n\n", static_cast<unsigned>(c.ds),
        static_cast<unsigned>(c.es), static_cast<unsigned>(c.fs), static_cast<unsigned>(c.gs));
  }
  // No flag bit guards this block: it follows whenever the flags word is not 0.
  put("%s", "Exception Context:  Processor XMM Registers.\n\n");
  // Two registers to a line, eight lines; i + 1 reaches 15 at most.
  for (unsigned i = 0; i < 16; i += 2) {
    char left[8];
    char right[8];
    std::snprintf(left, sizeof left, "Xmm%u:", i);
    std::snprintf(right, sizeof right, "Xmm%u:", i + 1);
    // The high half comes first, so the 32 digits read as one 128-bit number. The padding to seven
    // gives "Xmm8:" and "Xmm10:" the same width.
    put("%-7s%016llX%016llX  %-7s%016llX%016llX\n", left, static_cast<ull>(c.xmm[i].high),
        static_cast<ull>(c.xmm[i].low), right, static_cast<ull>(c.xmm[i + 1].high),
        static_cast<ull>(c.xmm[i + 1].low));
  }
  put("%s", "\n\n");
}

}  // namespace riroze
