// The device name table and the classification of names by it.
#include "units/connection/device_names.h"

#include <cstring>

#include "units/table/unit_block.h"

namespace riroze {

const DeviceName DeviceNameTable[kDeviceNameCount] = {
    {"CON", 1, true},      {"USER", -6, false},    {"PRN", -2, false},
    {"COM1", -4, false},   {"COM2", -2, false},    {"COM3", -2, false},
    {"COM4", -2, false},   {"LPT1", -2, false},    {"LPT2", -2, false},
    {"LPT3", -2, false},   {"LPT4", -2, false},    {"NUL", -3, false},
    {"AUX", -4, false},    {"ERR", 2, false},      {"LINE", -4, false},
    {"CONOUT$", 1, false}, {"CONIN$", 0, false},
};

// The base is the name before its last dot. Bases are compared byte for byte,
// so only upper-case names are devices. With an extension, names beginning
// with E, L or U, and the console names CONOUT$ and CONIN$, are files: so
// CON.txt and NUL.x are devices while ERR.txt, LINE.x and CONOUT$.txt are files.
int64_t device_code_of(UnitBlock* unit, char* name) {
  char* dot = nullptr;  // the last "."
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    if (name[length] == '.') dot = name + length;
  }
  const std::size_t base_length = dot != nullptr ? static_cast<std::size_t>(dot - name) : length;
  const bool has_extension = dot != nullptr && dot[1] != '\0';
  if (base_length != 3 && base_length != 4 && base_length != 6 && base_length != 7) {
    return kDeviceOrdinaryFile;
  }
  const DeviceName* row = nullptr;
  for (const DeviceName& candidate : DeviceNameTable) {
    if (std::strlen(candidate.name) == base_length &&
        std::memcmp(candidate.name, name, base_length) == 0) {
      row = &candidate;
      break;
    }
  }
  if (row == nullptr) return kDeviceOrdinaryFile;
  if (has_extension) {
    switch (name[0]) {
      case 'E': case 'e': case 'L': case 'l': case 'U': case 'u':
        return kDeviceOrdinaryFile;
      case 'C': case 'c':
        if (std::strcmp(row->name, "CONOUT$") == 0 || std::strcmp(row->name, "CONIN$") == 0) {
          return kDeviceOrdinaryFile;
        }
        break;
      default:
        break;
    }
  }
  if (dot != nullptr) *dot = '\0';
  if (unit != nullptr) unit->connection.set(UNIT_CONSOLE_SWITCH, row->console_switch);
  return row->code;
}

}  // namespace riroze
