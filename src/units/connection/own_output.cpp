// Units 5 and 6 on one regular file would read back what the dialogue writes
// (FORT5 and FORT6 naming one file, `< f >> f`, `1<>f < f`): every block's
// lines come back as answers and the file grows until the disk is full. The
// second of the two to be connected is refused instead, as a program that
// copies its input refuses an input file that is its output file. Terminals,
// pipes and devices, on which input and output are separate streams, are
// never refused.
#include "units/connection/own_output.h"

#include "platform/files.h"
#include "runtime/diagnostic_numbers.h"
#include "units/table/unit_table.h"

namespace riroze {

int refuse_own_output(UnitBlock* unit) {
  int32_t other;
  if (unit->unit_number == 5) {
    other = 6;
  } else if (unit->unit_number == 6) {
    other = 5;
  } else {
    return 0;
  }
  if (unit->connection.file_type != platform::FILE_KIND_DISK) return 0;
  // The other unit is held only while it is looked at, as a statement of its
  // own direction would hold it; one that cannot be held now (the process is
  // ending) is not in use either.
  const int32_t kind = other == 6 ? STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT : STATEMENT_FORMATTED_SEQUENTIAL_INPUT;
  uint64_t statement[2] = {0, 0};
  UnitBlock* peer = nullptr;
  if (find_unit(other, kind, statement, &peer) != 0) return 0;
  const bool same = peer->connection.has(UNIT_OPENED) && peer->connection.file_type == platform::FILE_KIND_DISK &&
                    platform::files().same_file(peer->connection.handle, unit->connection.handle);
  release_unit(peer);
  return same ? DIAG_OPEN_ON_OTHER_UNIT : 0;
}

}  // namespace riroze
