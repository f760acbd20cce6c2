// Test program: record statements that ask for what the record layer leaves
// out, chosen by the environment variable IO_CASE:
//   internal-write, internal-read    a WRITE or READ on unit -5 (internal files)
//   first-character                  two WRITEs on unit 6 whose flags word makes
//                                    its carriage control FIRST_CHARACTER
//   advance-write, advance-read      a statement with an advance specifier
//   keywords-write, keywords-read    a statement whose flags word announces a
//                                    list of statement keywords
// Each should end with diagnostic 8 and its own check number; the program
// ends with the dialogue's empty stop if the statements pass.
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

constexpr uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
const uint32_t kFormatA[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA4[] = {0x00000036, 0x0000001D, 1, 4, 0x00000037};

// Bit k of byte b of the flags word.
constexpr uint64_t bit(int byte, int k) { return uint64_t{1} << (byte * 8 + k); }
// Units -2, -1 and 6 take their carriage control from byte 4, bits 2-3 when
// byte 3, bit 7 is set (as it is in the dialogue's word): 1 is FIRST_CHARACTER.
constexpr uint64_t kFirstCharacter = bit(4, 2);
constexpr uint64_t kAdvance = bit(2, 3);
constexpr uint64_t kKeywordList = bit(4, 4);  // with byte 3, bit 7

void write_text(int32_t unit, uint64_t flags, const char* text) {
  uint64_t statement[2] = {0, 0};
  const uint64_t items[2] = {std::strlen(text), reinterpret_cast<uint64_t>(text)};
  riroze::write_formatted_sequential(statement, unit, flags, kOneItem, items, kFormatA);
}

void read_answer(int32_t unit, uint64_t flags) {
  uint64_t statement[2] = {0, 0};
  static char answer[4];
  const uint64_t items[2] = {4, reinterpret_cast<uint64_t>(answer)};
  riroze::read_formatted_sequential(statement, unit, flags, kOneItem, items, kFormatA4);
}

}  // namespace

extern "C" void main_program() {
  const char* which = std::getenv("IO_CASE");
  if (which == nullptr) which = "";
  const auto is = [which](const char* name) { return std::strcmp(which, name) == 0; };
  if (is("internal-write")) write_text(-5, kDialogueFlags, "internal");
  if (is("internal-read")) read_answer(-5, kDialogueFlags);
  if (is("first-character")) {
    write_text(6, kDialogueFlags | kFirstCharacter, " first");
    write_text(6, kDialogueFlags | kFirstCharacter, " second");
  }
  if (is("advance-write")) write_text(6, kDialogueFlags | kAdvance, "advance");
  if (is("advance-read")) read_answer(5, kDialogueFlags | kAdvance);
  if (is("keywords-write")) write_text(6, kDialogueFlags | kKeywordList, "keywords");
  if (is("keywords-read")) read_answer(5, kDialogueFlags | kKeywordList);
  riroze::program_stop(nullptr, 0, kDialogueFlags, 0, 0);
}
