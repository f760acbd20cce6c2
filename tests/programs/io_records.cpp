// Test program: record statements in shapes the dialogue never makes, on
// units 5 and 6 with compiled formats, chosen by the environment variable
// IO_CASE:
//   reversion   one WRITE of three items under (A), then one with none
//               -> the records "a", "bb", "ccc" and an empty record
//   read-items  a READ without items, then one READ of two items under (A4),
//               whose two answers one WRITE of two items under (A) puts out
//               -> the first input record is skipped, the next two are taken
//   no-edit     a WRITE of one item under a format of only its group begin
//               and group end -> diagnostic 105
// The program ends with the dialogue's empty stop.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "runtime/statement_flags.h"
#include "units/records/record_statements.h"

namespace {

using riroze::kDialogueFlags;

constexpr uint8_t kNoItems[] = {0x01, 0x00};
constexpr uint8_t kTwoItems[] = {0x38, 0x04, 0x38, 0x04, 0x01, 0x00};
constexpr uint8_t kThreeItems[] = {0x38, 0x04, 0x38, 0x04, 0x38, 0x04, 0x01, 0x00};
constexpr uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};

const uint32_t kFormatA[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA4[] = {0x00000036, 0x0000001D, 1, 4, 0x00000037};
const uint32_t kFormatEmpty[] = {0x00000036, 0x00000037};

uint64_t item_address(const void* p) { return reinterpret_cast<uint64_t>(p); }

void reversion() {
  uint64_t statement[2] = {0, 0};
  static const char a[] = "a", bb[] = "bb", ccc[] = "ccc";
  const uint64_t items[6] = {1, item_address(a), 2, item_address(bb), 3, item_address(ccc)};
  riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kThreeItems, items, kFormatA);
  statement[0] = 0;
  riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kNoItems, nullptr, kFormatA);
}

void read_items() {
  uint64_t statement[2] = {0, 0};
  riroze::read_formatted_sequential(statement, 5, kDialogueFlags, kNoItems, nullptr, kFormatA4);
  // Marked bytes, so that an answer the READ does not store shows up.
  static char first[4] = {'#', '#', '#', '#'}, second[4] = {'#', '#', '#', '#'};
  const uint64_t items[4] = {4, item_address(first), 4, item_address(second)};
  statement[0] = 0;
  riroze::read_formatted_sequential(statement, 5, kDialogueFlags, kTwoItems, items, kFormatA4);
  statement[0] = 0;
  riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kTwoItems, items, kFormatA);
}

void no_edit() {
  uint64_t statement[2] = {0, 0};
  static const char text[] = "lost";
  const uint64_t items[2] = {4, item_address(text)};
  riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kOneItem, items, kFormatEmpty);
}

}  // namespace

extern "C" void main_program() {
  const char* which = std::getenv("IO_CASE");
  if (which == nullptr) which = "";
  if (std::strcmp(which, "reversion") == 0) reversion();
  if (std::strcmp(which, "read-items") == 0) read_items();
  if (std::strcmp(which, "no-edit") == 0) no_edit();
  riroze::program_stop(nullptr, 0, kDialogueFlags, 0, 0);
}
