// Windows test program: one record of an ASCII "[" and 300 double-byte
// characters "お" (code page 932 82 A8) and a closing "]" on unit 6. With
// FORT_BLOCKSIZE=512 the record goes to the platform in two writes, the first
// ending with the lead byte of the 256th character.
#include <cstdint>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "runtime/statement_flags.h"
#include "units/records/record_statements.h"

namespace {
constexpr uint8_t kOneItem[] = {0x38, 0x04, 0x01, 0x00};
const uint32_t kFormatA[] = {0x00000036, 0x00010048, 0x00000037};
constexpr int kCharacters = 300;
}  // namespace

extern "C" void main_program() {
  static char record[2 + 2 * kCharacters];
  record[0] = '[';
  for (int i = 0; i < kCharacters; ++i) {
    record[1 + 2 * i] = static_cast<char>(0x82);
    record[2 + 2 * i] = static_cast<char>(0xA8);
  }
  record[sizeof record - 1] = ']';
  uint64_t statement[2] = {0, 0};
  const uint64_t items[2] = {sizeof record, reinterpret_cast<uint64_t>(record)};
  riroze::write_formatted_sequential(statement, 6, riroze::kDialogueFlags, kOneItem, items, kFormatA);
  riroze::program_stop(nullptr, 0, riroze::kDialogueFlags, 0, 0);
}
