// Device names: the classification of names by the device name table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "units/connection/device_names.h"
#include "units/table/unit_block.h"

namespace {

using riroze::DeviceNameTable;
using riroze::device_code_of;

TEST(UnitsConnectDeviceNames, EveryRowNamesItsDeviceAndConsoleSwitch) {
  for (const riroze::DeviceName& row : DeviceNameTable) {
    SCOPED_TRACE(row.name);
    char name[16];
    std::strcpy(name, row.name);
    riroze::UnitBlock unit{};
    unit.connection.set(riroze::UNIT_CONSOLE_SWITCH, !row.console_switch);
    EXPECT_EQ(row.code, device_code_of(&unit, name));
    EXPECT_EQ(row.console_switch, unit.connection.has(riroze::UNIT_CONSOLE_SWITCH));
    EXPECT_STREQ(row.name, name);
  }
}

TEST(UnitsConnectDeviceNames, ExtensionsAndSpellingsDecideBetweenDeviceAndFile) {
  struct Case {
    const char* name;
    int64_t code;
    const char* name_after;  // the name once classified
    bool console_switch;
  };
  const Case cases[] = {
      // With an extension these stay devices, cut at the dot.
      {"CON.txt", 1, "CON", true},
      {"COM1.log", -4, "COM1", false},
      {"PRN.lst", -2, "PRN", false},
      {"NUL.x", -3, "NUL", false},
      {"AUX.1", -4, "AUX", false},
      {"CON.", 1, "CON", true},  // a dot without an extension
      // With an extension these are files: E, L and U names, and the console names.
      {"ERR.txt", -1, "ERR.txt", false},
      {"LPT1.txt", -1, "LPT1.txt", false},
      {"LINE.x", -1, "LINE.x", false},
      {"USER.x", -1, "USER.x", false},
      {"CONOUT$.txt", -1, "CONOUT$.txt", false},
      {"CONIN$.log", -1, "CONIN$.log", false},
      // Only upper-case bases match.
      {"con", -1, "con", false},
      {"Nul", -1, "Nul", false},
      // Bases of other lengths are never devices.
      {"", -1, "", false},
      {"CO", -1, "CO", false},
      {"COM10", -1, "COM10", false},
      {"CONOUT$X", -1, "CONOUT$X", false},
      {"CONX", -1, "CONX", false},
      {"./CON", -1, "./CON", false},
      // The last dot counts.
      {"a.b.NUL", -1, "a.b.NUL", false},
      {"NUL.a.b", -1, "NUL.a.b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[32];
    std::strcpy(name, c.name);
    riroze::UnitBlock unit{};
    EXPECT_EQ(c.code, device_code_of(&unit, name));
    EXPECT_STREQ(c.name_after, name);
    EXPECT_EQ(c.console_switch, unit.connection.has(riroze::UNIT_CONSOLE_SWITCH));
  }
}

}  // namespace
