// Fuzz target for the A-shape path of the record statements: each input is a
// statement (direction, one A entry of any form with its repeat count and
// width, the items, the unit's record type, padding and area, the input
// line), carried out once by the format interpreter and once by the A-shape
// path; any difference in result, unit block, record buffer, format state,
// items or platform calls aborts.
//
// Input: byte 0 direction, record type, carriage control and padding; byte 1
// the A entry's form; bytes 2-3 its repeat count, bytes 4-5 its width (signed);
// byte 6 the item count (0-7) and the area; then one length byte per item and
// the rest as the items' bytes (output) or the input stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/unit/units_a_shape_compare.h"

namespace {

using namespace riroze;
using namespace units_records_test;

uint32_t word(uint8_t code, uint8_t b1, uint16_t high) {
  return code | (uint32_t{b1} << 8) | (uint32_t{high} << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  static FakeFiles* files = new FakeFiles;  // installed for the whole run
  (void)files;
  ShapeCase c;
  c.input = (data[0] & 1) != 0;
  const uint8_t types[] = {STREAM_CRLF, STREAM_LF, STREAM_CR, STREAM, FIXED, VARIABLE};
  c.record_type = types[(data[0] >> 1) % 6];
  c.carriage_control = (data[0] & 0x10) != 0 ? NONE : LIST;
  c.pad_on = (data[0] & 0x20) != 0;
  c.recl_defaulted = (data[0] & 0x40) != 0;
  if ((data[0] & 0x80) != 0) c.flags = uint64_t{1} << (2 * 8 + 2);
  const uint16_t repeat = static_cast<uint16_t>(data[2] % 5);
  const int16_t width = static_cast<int16_t>(data[4] | (data[5] << 8)) % 300;
  switch (data[1] % 5) {
    case 0: c.format = {0x36, word(0x48, 0, repeat), 0x37}; break;
    case 1: c.format = {0x36, word(0x51, static_cast<uint8_t>(repeat), static_cast<uint16_t>(width < 0 ? -width : width)), 0x37}; break;
    case 2: c.format = {0x36, 0x13, repeat, 0, 0x37}; break;
    case 3: c.format = {0x36, 0x1D, repeat, static_cast<uint32_t>(static_cast<int32_t>(width)), 0x37}; break;
    default: c.format = {0x36, word(0x1D, data[3], 0), repeat, static_cast<uint32_t>(static_cast<int32_t>(width)), 0x37}; break;
  }
  c.area_length = 8 + (data[6] >> 3) * 8;
  const std::size_t count = data[6] & 7;
  std::size_t at = 7;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < count && at < size; ++i) lengths.push_back(data[at++]);
  std::string rest(reinterpret_cast<const char*>(data) + at, size - at);
  if (c.input) {
    for (std::size_t length : lengths) c.items.push_back(std::string(length, '?'));
    c.stream = rest;
    if (c.stream.empty()) return 0;  // the line is read before the transfer
  } else {
    std::size_t taken = 0;
    for (std::size_t length : lengths) {
      const std::size_t n = length < rest.size() - taken ? length : rest.size() - taken;
      c.items.push_back(rest.substr(taken, n));
      taken += n;
    }
  }
  const std::string difference = compare_shape_case(c);
  if (!difference.empty()) {
    std::fprintf(stderr, "A shape: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
