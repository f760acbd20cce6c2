// The ".trace" correlation search and its line program.
//
// A section is a sequence of records, each optionally preceded by zero bytes:
//   0 kind (10), 1-2 version (2), 3 zero, 4-7 record length, 8-15 start
//   address, 16-19 number of file names, 20-23 code size, 24-25 unused,
//   26- file-name table (2-byte length + bytes each), then the line program.
// Every read is checked against the end of the record and of the section, so
// any byte string is safe to search.
#include "diagnostics/trace_lines.h"

#include <cstdio>
#include <cstring>

namespace riroze {

namespace {

constexpr char kUnknown[] = "Unknown";

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t read64(const uint8_t* p) {
  return static_cast<uint64_t>(read32(p)) | (static_cast<uint64_t>(read32(p + 4)) << 32);
}

// Copies a counted name into a 260-byte field, cut to fit, NUL-terminated.
void copy_name(char (&field)[kTraceNameSize], const uint8_t* name, std::size_t length) {
  if (length > kTraceNameSize - 1) length = kTraceNameSize - 1;
  std::memcpy(field, name, length);
  field[length] = '\0';
}

// Entry `index` of the file-name table; false when the table has no such entry.
bool file_entry(const uint8_t* table, std::size_t table_size, uint32_t count, uint32_t index,
                const uint8_t** name, std::size_t* length) {
  if (index >= count) return false;
  std::size_t at = 0;
  for (uint32_t i = 0;; ++i) {
    if (table_size - at < 2) return false;
    const std::size_t len = read16(table + at);
    if (table_size - at - 2 < len) return false;
    if (i == index) {
      *name = table + at + 2;
      *length = len;
      return true;
    }
    at += 2 + len;
  }
}

// Size in bytes of the file-name table of `count` entries, or false when it
// does not fit in `available` bytes.
bool file_table_size(const uint8_t* table, std::size_t available, uint32_t count,
                     std::size_t* size) {
  std::size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (available - at < 2) return false;
    const std::size_t len = read16(table + at);
    if (available - at - 2 < len) return false;
    at += 2 + len;
  }
  *size = at;
  return true;
}

}  // namespace

void set_unknown_source(FrameSource* out) {
  std::memcpy(out->routine, kUnknown, sizeof kUnknown);
  std::memcpy(out->source, kUnknown, sizeof kUnknown);
  std::memcpy(out->line, kUnknown, sizeof kUnknown);
}

// Registers: address (0), line (signed 32-bit, 0), routine (none), current
// file (entry 0). Each advance of the address ends the search as "found" once
// the address is at or above the program counter.
bool run_line_program(const uint8_t* program, std::size_t length, const uint8_t* file_table,
                      std::size_t file_table_size, uint32_t file_count, uint64_t pc,
                      FrameSource* out) {
  set_unknown_source(out);
  uint64_t address = 0;
  uint32_t line = 0;  // signed in meaning; kept unsigned so that sums wrap
  const uint8_t* routine = nullptr;
  std::size_t routine_length = 0;
  uint32_t file = 0;

  std::size_t at = 0;
  while (at < length) {
    const uint8_t* op = program + at;
    const std::size_t left = length - at;
    const uint8_t code = op[0];
    std::size_t size = 0;
    bool advanced = false;  // the instruction moved the address: found test

    if (code == 0x00) {
      size = 1;
    } else if (code == 0x02 || code == 0x0C) {
      const std::size_t fixed = code == 0x02 ? 8 : 12;
      if (left < fixed) break;
      const std::size_t name_length = read16(op + 2);
      if (left - fixed < name_length) break;
      size = fixed + name_length;
      const uint64_t start = code == 0x02 ? read32(op + 4) : read64(op + 4);
      address = start;
      if (name_length != 0) {
        routine = op + fixed;
        routine_length = name_length;
      }
      if (pc < start) return false;
    } else if (code == 0x03) {
      if (left < 5) break;
      size = 5;
      file = read32(op + 1);
      const uint8_t* name;
      std::size_t name_length;
      if (!file_entry(file_table, file_table_size, file_count, file, &name, &name_length)) {
        return false;  // no such file: the record is unusable
      }
    } else if (code == 0x04) {
      if (left < 2) break;
      size = 2;
      line += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(op[1])));
    } else if (code == 0x05) {
      if (left < 3) break;
      size = 3;
      line += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read16(op + 1))));
    } else if (code == 0x06) {
      if (left < 5) break;
      size = 5;
      line += read32(op + 1);
    } else if (code == 0x07) {
      if (left < 2) break;
      size = 2;
      address += static_cast<uint64_t>(op[1]) + 1;
      advanced = true;
    } else if (code == 0x08) {
      if (left < 3) break;
      size = 3;
      address += static_cast<uint64_t>(read16(op + 1)) + 1;
      advanced = true;
    } else if (code == 0x09) {
      if (left < 5) break;
      size = 5;
      address += static_cast<uint64_t>(read32(op + 1)) + 1;
      advanced = true;
    } else if (code == 0x0D) {
      if (left < 9) break;
      size = 9;
      advanced = true;
    } else if (code >= 0x80 && code <= 0xBF) {
      size = 1;
      address += static_cast<uint64_t>(code & 0x3F) + 1;
      line += 1;
      advanced = true;
    } else if (code >= 0xC0) {
      if (left < 2) break;
      size = 2;
      address += static_cast<uint64_t>(code & 0x3F) + 1;
      line += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(op[1])));
      advanced = true;
    } else {
      return false;  // unknown instruction
    }

    if (advanced && address >= pc) {
      std::snprintf(out->line, sizeof out->line, "%u", line);
      if (routine != nullptr) copy_name(out->routine, routine, routine_length);
      const uint8_t* name;
      std::size_t name_length;
      if (file_entry(file_table, file_table_size, file_count, file, &name, &name_length)) {
        copy_name(out->source, name, name_length);
      }
      return true;
    }
    at += size;
  }
  set_unknown_source(out);  // the record ended before the program counter was reached
  return false;
}

bool correlate_trace_section(const uint8_t* section, std::size_t size, uint64_t pc,
                             FrameSource* out) {
  set_unknown_source(out);
  if (section == nullptr || size < kTraceRecordHeader) return false;
  std::size_t at = 0;
  while (at < size) {
    if (section[at] == 0) {  // padding between records
      ++at;
      continue;
    }
    const uint8_t* record = section + at;
    const std::size_t left = size - at;
    if (left < kTraceRecordHeader) return false;
    if (record[0] != kTraceRecordKind || read16(record + 1) != kTraceRecordVersion ||
        record[3] != 0) {
      return false;
    }
    const uint32_t record_length = read32(record + 4);
    // A length shorter than the header would never move on: the section is corrupt.
    if (record_length < kTraceRecordHeader) return false;
    const std::size_t usable = record_length < left ? record_length : left;
    const uint64_t start = read64(record + 8);
    const uint32_t code_size = read32(record + 20);
    if (pc >= start && pc - start < code_size) {
      const uint32_t file_count = read32(record + 16);
      const uint8_t* table = record + kTraceRecordHeader;
      std::size_t table_size = 0;
      if (!file_table_size(table, usable - kTraceRecordHeader, file_count, &table_size)) {
        return false;
      }
      const std::size_t program_at = kTraceRecordHeader + table_size;
      return run_line_program(record + program_at, usable - program_at, table, table_size,
                              file_count, pc, out);
    }
    if (record_length >= left) return false;
    at += record_length;
  }
  return false;
}

}  // namespace riroze
