// Test program: units in states the dialogue never reaches, chosen by the
// environment variable IO_CASE:
//   recursive    a WRITE on unit 6 while this thread already holds unit 6
//                -> diagnostic 40 naming the file "unknown"
//   hash-units   one record to each of the units 100, 621 and 1142 (numbers
//                outside the fixed slots, all three in one bucket with the
//                table's present bucket function); their names come from
//                FORT100, FORT621, FORT1142 or default to fort.N
//                -> each file holds its record once the exit handler has
//                   closed the units
//   lost-handle  one record to unit 7 (FORT7), whose handle the program then
//                closes behind the layer's back -> the close at exit fails
//   lost-first   as lost-handle, and unit 8 (FORT8) gets a record before
//                unit 7's handle is closed; the exit walk meets unit 7 first
// Every case ends with the dialogue's empty stop.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "platform/files.h"
#include "runtime/statement_flags.h"
#include "units/records/record_statements.h"
#include "units/table/unit_table.h"

namespace {

using riroze::kDialogueFlags;

constexpr uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
const uint32_t kFormatA[] = {0x00000036, 0x00010048, 0x00000037};

void write_text(int32_t unit, const char* text) {
  uint64_t statement[2] = {0, 0};
  const uint64_t items[2] = {std::strlen(text), reinterpret_cast<uint64_t>(text)};
  riroze::write_formatted_sequential(statement, unit, kDialogueFlags, kOneItem, items, kFormatA);
}

// Closes the platform handle of a connected unit without telling the layer.
void close_behind_the_layers_back(int32_t unit_number) {
  uint64_t statement[2] = {0, 0};
  riroze::UnitBlock* unit = nullptr;
  if (riroze::find_unit(unit_number, riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, statement,
                        &unit) != 0) {
    std::abort();
  }
  const riroze::platform::Handle handle = unit->connection.handle;
  riroze::release_unit(unit);
  if (!riroze::platform::files().close_handle(handle)) std::abort();
}

void recursive() {
  write_text(6, "first");
  // The statement in progress: unit 6 stays held by this thread, as it is
  // while an I/O list is being evaluated.
  uint64_t outer[2] = {0, 0};
  riroze::UnitBlock* unit = nullptr;
  if (riroze::find_unit(6, riroze::STATEMENT_FORMATTED_SEQUENTIAL_OUTPUT, outer, &unit) != 0) {
    std::abort();
  }
  write_text(6, "inner");
}

void hash_units() {
  write_text(100, "hundred");
  write_text(621, "six hundred twenty-one");
  write_text(1142, "eleven hundred forty-two");
}

}  // namespace

extern "C" void main_program() {
  const char* which = std::getenv("IO_CASE");
  if (which == nullptr) which = "";
  if (std::strcmp(which, "recursive") == 0) recursive();
  if (std::strcmp(which, "hash-units") == 0) hash_units();
  if (std::strcmp(which, "lost-handle") == 0) {
    write_text(7, "seven");
    close_behind_the_layers_back(7);
  }
  if (std::strcmp(which, "lost-first") == 0) {
    write_text(7, "seven");
    write_text(8, "eight");
    close_behind_the_layers_back(7);
  }
  riroze::program_stop(nullptr, 0, kDialogueFlags, 0, 0);
}
