// The flags word that a record statement passes to the record layer, and the
// stop too: a 64-bit value whose bytes are numbered from the least
// significant. Every bit the run-time layer reads has one name here.
#pragma once

#include <cstdint>

namespace riroze {

// The statement flags word that every statement of the dialogue passes: of
// the bits below, FLAG_PAD_SHORT_RECORDS, FLAG_SILENT_CONVERSION and
// FLAG_EXTENSION_BYTE are set, and its carriage-control default is 0.
inline constexpr uint64_t kDialogueFlags = 0x208384FF00ull;

// The position in the word of bit `bit` of byte `byte`.
constexpr int flag_position(int byte, int bit) { return byte * 8 + bit; }

enum StatementFlag : int {
  // The statement handles errors itself (error branch or status variable); a
  // failure to get its unit is returned to the caller, not reported.
  FLAG_ERROR_HANDLER = flag_position(0, 0),
  // The statement handles end of file itself.
  FLAG_END_HANDLER = flag_position(0, 1),
  // The format is character data to be compiled when the statement runs.
  FLAG_RUN_TIME_FORMAT = flag_position(0, 3),
  // Console control characters: a formatted unit on a console gets
  // FIRST_CHARACTER carriage control; lets the FOR_READ family be consulted
  // under FLAG_COMMAND_LINE_NAMES.
  FLAG_CONSOLE_CONTROL = flag_position(0, 7),
  // Input records shorter than a field are padded with blanks; without
  // padding, a short record fails the statement.
  FLAG_PAD_SHORT_RECORDS = flag_position(2, 2),
  // The statement has an advance specifier.
  FLAG_ADVANCE_SPECIFIER = flag_position(2, 3),
  // The input statement handles end of record itself.
  FLAG_EOR_HANDLER = flag_position(2, 5),
  // An output conversion error is handed back without a report.
  FLAG_SILENT_CONVERSION = flag_position(3, 1),
  // Compatibility defaults: the stop writes the standard texts to unit 6.
  FLAG_COMPATIBILITY = flag_position(3, 3),
  // File names may come from the command line; hides the FOR_READ family
  // unless FLAG_CONSOLE_CONTROL is set.
  FLAG_COMMAND_LINE_NAMES = flag_position(3, 4),
  // Byte 4 holds further options; while this bit is clear, byte 4 reads as 0.
  FLAG_EXTENSION_BYTE = flag_position(3, 7),
  // Byte 4: units whose name is not a device name are buffered as if
  // FORT_BUFFERED were true.
  FLAG_BUFFER_BY_DEFAULT = flag_position(4, 1),
  // Byte 4: a list of statement keywords follows as further arguments.
  FLAG_KEYWORD_LIST = flag_position(4, 4),
  // Byte 4: the stop reports the raised floating-point exception flags.
  FLAG_REPORT_FLOAT_FLAGS = flag_position(4, 6),
};

// The byte of the word that FLAG_EXTENSION_BYTE makes present.
inline constexpr int kExtensionByte = 4;

// The word with byte 4 cleared unless FLAG_EXTENSION_BYTE is set.
constexpr uint64_t effective_flags(uint64_t flags) {
  const uint64_t byte_four = uint64_t{0xFF} << flag_position(kExtensionByte, 0);
  return ((flags >> FLAG_EXTENSION_BYTE) & 1u) != 0 ? flags : flags & ~byte_four;
}

// True when `flag` is set in the word.
constexpr bool flag_set(uint64_t flags, StatementFlag flag) {
  return ((effective_flags(flags) >> flag) & 1u) != 0;
}

// Byte 4, bits 2-3: the carriage-control default of units -2, -1 and 6
// (0 decided by the device, 1 FIRST_CHARACTER, 2 LIST, 3 NONE).
constexpr uint8_t carriage_control_default(uint64_t flags) {
  return static_cast<uint8_t>((effective_flags(flags) >> flag_position(kExtensionByte, 2)) & 3u);
}

}  // namespace riroze
