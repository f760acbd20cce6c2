// The unit blocks of the record statement tests.
#include "units_test_unit.h"

#include <cstdlib>
#include <cstring>

#include "units/formats/format.h"
#include "units/records/record_buffer.h"

namespace units_records_test {

namespace rp = riroze::platform;

// Zeroes the block first, so a field not assigned below stays zero or null. Only unit 5 becomes an
// input unit; any other number is set up as output.
TestUnit::TestUnit(int32_t unit_number, Handle h, FileType type) : block_{}, name_{} {
  riroze::UnitBlock& u = block_;
  const bool input = unit_number == 5;
  std::strcpy(name_, input ? "CONIN$" : "CONOUT$");
  u.unit_number = unit_number;
  u.connection.handle = h;
  u.connection.file_type = static_cast<uint8_t>(type);
  // Points into this object's own array, so the name lives only as long as the TestUnit; a copied
  // block would still point at the old object, and copying is deleted.
  u.connection.file_name = name_;
  u.connection.file_name_length = static_cast<uint16_t>(std::strlen(name_));
  u.record.buffer_capacity = 8192;
  u.record.buffer = static_cast<char*>(std::malloc(u.record.buffer_capacity));
  u.record.area_length = 134;
  u.connection.recl = 132;
  u.connection.set(riroze::UNIT_RECL_DEFAULTED, true);
  u.connection.set_record_type(riroze::STREAM_CRLF);
  u.connection.set_carriage_control(riroze::LIST);
  u.connection.set(riroze::UNIT_PAD_ON, true);
  u.connection.organisation = 1;
  u.connection.device_code = input ? riroze::kDeviceStandardInput : riroze::kDeviceStandardOutput;
  u.connection.set(riroze::UNIT_READ_ONLY, input);
  u.connection.set(riroze::UNIT_WRITE_ONLY, !input);
  u.connection.set(riroze::UNIT_OPENED, true);
  u.connection.set(riroze::UNIT_FORMATTED, true);
  u.connection.set_access(riroze::ACCESS_SEQUENTIAL);
  u.connection.set(riroze::UNIT_SEEKABLE, type == rp::FILE_KIND_DISK);
  u.connection.next_record_number = 1;
  // Both pointers derive from the buffer, so they must follow its allocation. The limit lies 134
  // bytes in, not at the 8192-byte capacity.
  u.record.cur = u.record.buffer;
  u.record.record_limit = u.record.buffer + u.record.area_length;
  u.lock.holder.store(riroze::kNoThread);
  u.connection.format_state = riroze::allocate_format_state();
  riroze::note_standard_handle(&u);  // as the connection does, against the standard handles set before
}

// Frees the buffer the block holds now, not the one first allocated, so a replacement must also
// come from malloc or realloc.
TestUnit::~TestUnit() {
  std::free(block_.record.buffer);
  riroze::free_format_state(block_.connection.format_state);
}

}  // namespace units_records_test
