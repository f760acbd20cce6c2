// Stack walking and images: the frames of the current thread from a context,
// the image that holds an address, and that image's ".trace" section.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze::platform {

// Address modes of a frame address, as the walker numbers them.
enum AddressMode : uint32_t {
  ADDRESS_MODE_1616 = 0,
  ADDRESS_MODE_1632 = 1,
  ADDRESS_MODE_REAL = 2,
  ADDRESS_MODE_FLAT = 3,
};

struct FrameAddress {
  uint64_t offset;
  uint16_t segment;
  uint32_t mode;
};

// One call frame, innermost first.
struct StackFrame {
  FrameAddress pc;
  FrameAddress return_address;
  FrameAddress frame;
  FrameAddress stack;
  uint64_t params[4];
};

// How a walk ended.
enum WalkStatus : int {
  WALK_COMPLETE = 0,            // the last frame had no return address
  WALK_NO_SYMBOL_HANDLER = 1,   // the walker could not be initialised
  WALK_NO_CAPTURE_MODULE = 2,   // the module of the context capture is missing
  WALK_NO_CAPTURE_FUNCTION = 3, // the context capture function is missing
  WALK_WALKER_FAILED = 4,       // the walker found no further frame
  WALK_END_OF_STACK = 5,        // the visitor saw a frame without program counter
  WALK_EXCEPTION = 6,           // a processor exception inside the walk
  WALK_OVERFLOW = 7,            // the visitor ran out of room
};

// What the visitor answers for each frame.
enum VisitAnswer : int {
  VISIT_CONTINUE = 0,
  VISIT_END_OF_STACK = WALK_END_OF_STACK,
  VISIT_OVERFLOW = WALK_OVERFLOW,
};

using FrameVisitor = int (*)(const StackFrame& frame, void* arg);

// Walks the calling thread's stack. `native_context` is the platform context
// of an exception (ProcessorContext::native) to start from, or null to start
// from the current context, captured inside the walk so that the first frame
// is the walk's own routine. Calls `visit` for each frame until it answers
// other than VISIT_CONTINUE or the frames end; returns the WalkStatus.
int walk_stack(const void* native_context, FrameVisitor visit, void* arg);

// The file name and extension of the image that contains `address`, cut to
// fit `out`; an empty name when the address or the image's file is unknown.
void image_name_of(uint64_t address, char* out, std::size_t out_size);

// The ".trace" section of the image that contains `address`: its bytes as the
// image holds them at run time, and the value to subtract from a program
// counter before comparing it with the addresses in the section (0 unless the
// section is not loaded with the image). False when the image has no such
// section. Sections are looked up once per image and kept.
struct TraceSection {
  const uint8_t* bytes;
  std::size_t size;
  uint64_t address_bias;
};
bool trace_section_of(uint64_t address, TraceSection* out);

}  // namespace riroze::platform
