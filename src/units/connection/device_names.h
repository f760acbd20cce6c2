// Device names: the names that connect a unit to a device instead of a file,
// and the classification of a name by them.
#pragma once

#include <cstdint>

namespace riroze {

struct UnitBlock;

struct DeviceName {
  char name[10];  // up to 9 characters
  int64_t code;
  bool console_switch;
};

inline constexpr int kDeviceNameCount = 17;
// Searched in this order.
extern const DeviceName DeviceNameTable[kDeviceNameCount];

// The device code of a name, or -1 (kDeviceOrdinaryFile) for an ordinary
// file. For a device the name is cut in place at its extension and, when
// `unit` is given, its UNIT_CONSOLE_SWITCH takes the row's flag.
int64_t device_code_of(UnitBlock* unit, char* name);

// A unit with UNIT_CONSOLE_SWITCH (named CON) reads the standard input
// handle, as device code 0, and writes the standard output handle, as device
// code 1: each statement, its first included, takes the handle of its
// direction (`kind`, a statement kind of unit_table.h). Other kinds keep the
// handle. (console_switch.cpp)
void follow_statement_direction(UnitBlock* unit, int32_t kind);

}  // namespace riroze
