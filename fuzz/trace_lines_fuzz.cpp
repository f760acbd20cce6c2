// Fuzz target: the .trace correlation search over arbitrary section bytes.
// The first 8 bytes of the input choose the program counter; the rest is the
// section. Every result must be NUL-terminated within its field, and a
// found line must be a decimal number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diagnostics/trace_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  uint64_t pc;
  std::memcpy(&pc, data, 8);
  riroze::FrameSource source;
  const bool found = riroze::correlate_trace_section(data + 8, size - 8, pc, &source);
  if (memchr(source.routine, 0, sizeof source.routine) == nullptr ||
      memchr(source.source, 0, sizeof source.source) == nullptr ||
      memchr(source.line, 0, sizeof source.line) == nullptr) {
    std::abort();
  }
  if (found && std::strspn(source.line, "0123456789") != std::strlen(source.line)) std::abort();
  if (!found && std::strcmp(source.line, "Unknown") != 0) std::abort();
  return 0;
}
