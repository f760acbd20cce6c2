// The unit blocks of the record statement tests.
#include "units_test_unit.h"

#include <cstdlib>
#include <cstring>

namespace units_records_test {

namespace rp = riroze::platform;

TestUnit::TestUnit(int32_t unit_number, Handle h, FileType type) : block_{}, name_{} {
  riroze::UnitBlock& u = block_;
  const bool input = unit_number == 5;
  std::strcpy(name_, input ? "CONIN$" : "CONOUT$");
  u.unit_number = unit_number;
  u.handle = h;
  u.file_type = static_cast<uint8_t>(type);
  u.file_name = name_;
  u.file_name_length = static_cast<uint16_t>(std::strlen(name_));
  u.buffer_capacity = 8192;
  u.buffer = static_cast<char*>(std::malloc(u.buffer_capacity));
  u.area_length = 134;
  u.recl = 132;
  u.recl_defaulted = true;
  u.record_type = riroze::STREAM_CRLF;
  u.carriage_control = riroze::LIST;
  u.pad_on = true;
  u.organisation = 1;
  u.device_code = input ? riroze::DEVICE_STANDARD_INPUT : riroze::DEVICE_STANDARD_OUTPUT;
  u.read_only = input;
  u.write_only = !input;
  u.opened = true;
  u.formatted = true;
  u.sequential = true;
  u.seekable = type == rp::FILE_KIND_DISK;
  u.next_record_number = 1;
  u.cur = u.buffer;
  u.record_limit = u.buffer + u.area_length;
  u.owner_thread = riroze::NO_THREAD;
  u.format_state = riroze::allocate_format_state();
  riroze::note_standard_handle(&u);  // as the connection does, against the standard handles set before
}

TestUnit::~TestUnit() {
  std::free(block_.buffer);
  riroze::free_format_state(block_.format_state);
}

}  // namespace units_records_test
