// The correlation records of an image's ".trace" section: which routine,
// source line and source file a program counter belongs to. Pure functions
// over the section's bytes; nothing here touches the platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze {

inline constexpr std::size_t kTraceNameSize = 260;
inline constexpr std::size_t kTraceLineTextSize = 40;

// The source of one frame: "Unknown" in every field when nothing matches.
struct FrameSource {
  char routine[kTraceNameSize];
  char source[kTraceNameSize];
  char line[kTraceLineTextSize];
};

// Record layout.
inline constexpr uint8_t kTraceRecordKind = 10;
inline constexpr uint16_t kTraceRecordVersion = 2;
inline constexpr std::size_t kTraceRecordHeader = 26;

// Sets all three fields to "Unknown".
void set_unknown_source(FrameSource* out);

// Searches the section for the record whose code range holds `pc` and runs its
// line program. Fills `out` and returns true when found; otherwise `out` reads
// "Unknown" and the result is false.
bool correlate_trace_section(const uint8_t* section, std::size_t size, uint64_t pc,
                             FrameSource* out);

// The line program of one record: `program` up to `length` bytes, with the
// record's file-name table (`file_count` entries of a 2-byte length and that
// many bytes). Same result as above.
bool run_line_program(const uint8_t* program, std::size_t length, const uint8_t* file_table,
                      std::size_t file_table_size, uint32_t file_count, uint64_t pc,
                      FrameSource* out);

}  // namespace riroze
