// kova-check: tells the user whether this PC can run the KOVA analysis program.
// After the processor gate it writes the confirmation block (code page 932)
// to unit 6 and reads answers from unit 5 until one reads "OK".
#include <cstdint>
#include <cstring>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "gate/gate.h"
#include "runtime/runtime_state.h"
#include "runtime/statement_flags.h"
#include "units/records/record_statements.h"

namespace {

using riroze::kDialogueFlags;

// "お使いのPCのシステムおよびCPUは、"
constexpr unsigned char kM1[33] = {
    0x82, 0xA8, 0x8E, 0x67, 0x82, 0xA2, 0x82, 0xCC, 0x50, 0x43, 0x82, 0xCC, 0x83, 0x56, 0x83, 0x58, 0x83,
    0x65, 0x83, 0x80, 0x82, 0xA8, 0x82, 0xE6, 0x82, 0xD1, 0x43, 0x50, 0x55, 0x82, 0xCD, 0x81, 0x41};
// "KOVAプログラムの動作環境として問題ありません。"
constexpr unsigned char kM2[46] = {
    0x4B, 0x4F, 0x56, 0x41, 0x83, 0x76, 0x83, 0x8D, 0x83, 0x4F, 0x83, 0x89, 0x83, 0x80, 0x82, 0xCC,
    0x93, 0xAE, 0x8D, 0xEC, 0x8A, 0xC2, 0x8B, 0xAB, 0x82, 0xC6, 0x82, 0xB5, 0x82, 0xC4, 0x96, 0xE2,
    0x91, 0xE8, 0x82, 0xA0, 0x82, 0xE8, 0x82, 0xDC, 0x82, 0xB9, 0x82, 0xF1, 0x81, 0x42};
// "なお、メモリ容量等は、別途ご確認ください。"
constexpr unsigned char kM3[42] = {
    0x82, 0xC8, 0x82, 0xA8, 0x81, 0x41, 0x83, 0x81, 0x83, 0x82, 0x83, 0x8A, 0x97, 0x65, 0x97,
    0xCA, 0x93, 0x99, 0x82, 0xCD, 0x81, 0x41, 0x95, 0xCA, 0x93, 0x72, 0x82, 0xB2, 0x8A, 0x6D,
    0x94, 0x46, 0x82, 0xAD, 0x82, 0xBE, 0x82, 0xB3, 0x82, 0xA2, 0x81, 0x42};
// "プログラムを終了するには OK を入力してください。"
constexpr unsigned char kM4[48] = {
    0x83, 0x76, 0x83, 0x8D, 0x83, 0x4F, 0x83, 0x89, 0x83, 0x80, 0x82, 0xF0, 0x8F, 0x49, 0x97, 0xB9,
    0x82, 0xB7, 0x82, 0xE9, 0x82, 0xC9, 0x82, 0xCD, 0x20, 0x4F, 0x4B, 0x20, 0x82, 0xF0, 0x93, 0xFC,
    0x97, 0xCD, 0x82, 0xB5, 0x82, 0xC4, 0x82, 0xAD, 0x82, 0xBE, 0x82, 0xB3, 0x82, 0xA2, 0x81, 0x42};

// A4 takes the first four characters of the line and pads a shorter one with blanks. "OK" thus
// matches, while "ok", " OK" and "OKAY" do not; a longer line matches if it begins with "OK" and
// two blanks.
constexpr unsigned char kExpectedAnswer[4] = {0x4F, 0x4B, 0x20, 0x20};  // "OK  "

// Item-list descriptors: the end entry alone, or one character item then the end.
constexpr uint8_t kNoItems[] = {0x01, 0x00};
constexpr uint8_t kOneCharacterItem[] = {0x38, 0x04, 0x01, 0x00};

// (A) for the writes, one copy per statement; (A4) for the read.
const uint32_t kFormatA1[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA2[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA3[] = {0x00000036, 0x00010048, 0x00000037};
// The format of the fourth write; kFormatA4 without the "w" is the one for the read.
const uint32_t kFormatA4w[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA5[] = {0x00000036, 0x00010048, 0x00000037};
const uint32_t kFormatA6[] = {0x00000036, 0x00010048, 0x00000037};
// Repeat count 1, then width 4, which equals the size of g_answer.
const uint32_t kFormatA4[] = {0x00000036, 0x0000001D, 1, 4, 0x00000037};

// Starts as zeros and is not cleared between passes. At each read it holds zeros or an answer
// already rejected, so a read that leaves it untouched cannot end the loop.
unsigned char g_answer[4];

// Writes one record to unit 6. A null text gives an empty record and length is then ignored;
// otherwise length counts bytes, not characters, as the texts are in code page 932.
void write_record(uint64_t* statement, const uint32_t* format, const unsigned char* text,
                  uint64_t length) {
  // The caller reuses one uninitialized array for every statement, so its first word is cleared
  // before each of them.
  statement[0] = 0;
  if (text == nullptr) {
    riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kNoItems, nullptr, format);
    return;
  }
  // An item is a pair, length first and then address, matching the single entry of
  // kOneCharacterItem.
  const uint64_t items[2] = {length, reinterpret_cast<uint64_t>(text)};
  riroze::write_formatted_sequential(statement, 6, kDialogueFlags, kOneCharacterItem, items,
                                     format);
}

}  // namespace

extern "C" void main_program() {
  // The gate comes before any record is written, and the reentrancy mode is also set before the
  // first statement.
  riroze::processor_gate(0);
  const int32_t threaded = riroze::REENTRANCY_THREADED;
  (void)riroze::set_reentrancy_mode(&threaded);

  uint64_t statement[2];
  // Any answer but the expected one repeats the whole block, texts included; the break below is
  // the only way out of the loop.
  for (;;) {
    write_record(statement, kFormatA1, nullptr, 0);
    write_record(statement, kFormatA2, kM1, sizeof kM1);
    write_record(statement, kFormatA3, kM2, sizeof kM2);
    write_record(statement, kFormatA4w, kM3, sizeof kM3);
    write_record(statement, kFormatA5, nullptr, 0);
    write_record(statement, kFormatA6, kM4, sizeof kM4);

    // The read does not go through write_record, so it clears the first word itself.
    statement[0] = 0;
    const uint64_t answer_item[2] = {sizeof g_answer, reinterpret_cast<uint64_t>(g_answer)};
    riroze::read_formatted_sequential(statement, 5, kDialogueFlags, kOneCharacterItem,
                                      answer_item, kFormatA4);
    // All four bytes are compared, including the two blanks, because the answer has no terminating
    // NUL.
    if (std::memcmp(g_answer, kExpectedAnswer, sizeof g_answer) == 0) break;
  }
  riroze::program_stop(nullptr, 0, kDialogueFlags, 0, 0);
}
