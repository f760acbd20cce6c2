// The unit's record buffer: resizing it with every pointer into it kept, and
// the marks that tell whether the unit's handle is a standard one.
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "units/records/record_buffer.h"
#include "units/records/record_io.h"

namespace riroze {

// Each pointer becomes an offset before the block can move and is rebuilt on the new base
// afterwards; a caller's own pointer into the buffer goes stale, which is why enlarge_for_record
// recomputes its start.
int resize_buffer(UnitBlock* unit, uint64_t new_capacity) {
  char** pointers[] = {&unit->record.cur,        &unit->record.pending_output, &unit->record.record_limit,
                       &unit->record.record_start, &unit->record.record_high,  &unit->record.next_record};
  constexpr int count = sizeof pointers / sizeof pointers[0];
  uint64_t offsets[count];
  for (int i = 0; i < count; ++i) {
    // The 0 for a null pointer is a mere filler: the last loop tests the pointer again, so a null
    // pending_output still means that nothing waits.
    offsets[i] = *pointers[i] != nullptr ? static_cast<uint64_t>(*pointers[i] - unit->record.buffer) : 0;
  }
  const uint64_t keep = unit->record.buffer_capacity < new_capacity ? unit->record.buffer_capacity : new_capacity;
  char* grown = static_cast<char*>(std::realloc(unit->record.buffer, new_capacity));
  // A failed realloc leaves the old block valid, so it can still be copied, or kept with its
  // pointers when malloc fails too.
  if (grown == nullptr) {
    grown = static_cast<char*>(std::malloc(new_capacity));
    if (grown == nullptr) return DIAG_NO_MEMORY;
    if (unit->record.buffer != nullptr) std::memcpy(grown, unit->record.buffer, keep);
    std::free(unit->record.buffer);
  }
  unit->record.buffer = grown;
  unit->record.buffer_capacity = new_capacity;
  for (int i = 0; i < count; ++i) {
    if (*pointers[i] != nullptr) *pointers[i] = grown + offsets[i];
  }
  return 0;
}

void note_standard_handle(UnitBlock* unit) {
  const platform::FileApi& files = platform::files();
  unit->connection.set(UNIT_STANDARD_INPUT, unit->connection.handle == files.std_handle(platform::STD_INPUT));
  // Both tests must hold: standard output redirected to a disk file matches the handle but not the
  // character type.
  unit->connection.set(UNIT_CONSOLE_OUTPUT, unit->connection.file_type == platform::FILE_KIND_CHAR &&
                                                unit->connection.handle == files.std_handle(platform::STD_OUTPUT));
}

}  // namespace riroze
