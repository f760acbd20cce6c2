// The text of a traceback: the brief table, the verbose frame blocks, the
// register dump and the end lines, written into the rest of a report buffer
// and never beyond it. Pure formatting; the stack walk is traceback.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/trace_lines.h"
#include "platform/exceptions.h"
#include "platform/stack.h"

namespace riroze {

// Room kept for the longer end line and its NUL.
inline constexpr std::size_t kTraceEndReserve = 57;
inline constexpr std::size_t kTraceHeaderLength = 88;

// Trace state while the stack is walked.
struct TraceState {
  char* output;      // where the traceback text starts
  std::size_t capacity;  // room for frame text: bytes left minus the reserve
  std::size_t used;
  bool verbose;
  uint32_t count;    // frames described so far
};

// Starts a trace at `output`, with `bytes_left` bytes (NUL included) of the
// report buffer behind it. With fewer than the reserve the capacity is 0.
void begin_trace(TraceState* state, char* output, std::size_t bytes_left, bool verbose);

// Describes one frame: the heading before the first one, then its brief line
// or verbose block. `image` is the image's file name, `source` the frame's
// correlation result. Returns 0, or platform::VISIT_END_OF_STACK for a frame
// without program counter, or platform::VISIT_OVERFLOW when the text was cut.
int describe_frame(TraceState* state, const platform::StackFrame& frame, const char* image,
                   const FrameSource& source);

// Appends the end line of a walk that ended with `status` (1 and 7 have one).
void end_trace(TraceState* state, int status);

// Appends the register dump of `context` at `text`'s end, within `buffer_size`
// bytes from `text`; nothing when the context's flags word is 0.
void append_register_dump(char* text, std::size_t buffer_size, const ProcessorContext& context);

// The file name and extension of a path (after the last '/' or '\').
const char* path_base_name(const char* path);

}  // namespace riroze
