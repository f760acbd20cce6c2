// The fixture of the unit-table and connection tests: fake files and threads
// installed at the seam, a clean environment and settings, the preconnected
// units entered afresh, and every unit closed and released afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "driver/runtime.h"
#include "units/close_unit.h"
#include "units/connection.h"
#include "units/exit_walk.h"
#include "units/terminator_setting.h"
#include "units/unit_table.h"
#include "units_fake_files.h"

namespace units_test {

class UnitsTest : public ::testing::Test {
 protected:
  UnitsTest() : threads(false) {}

  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
    riroze::g_runtime.settings = {riroze::SETTING_UNSET, riroze::SETTING_UNSET,
                                  riroze::SETTING_UNSET, riroze::SETTING_UNSET};
    set_mode(riroze::REENTRANCY_THREADED);
    riroze::forget_terminator_setting();
    // Mutexes that an earlier test left in the tables belong to another
    // thread table (the native one, say), not to this fixture's fakes.
    forget_mutexes();
    riroze::preconnect_units();
  }

  void TearDown() override {
    set_mode(riroze::REENTRANCY_NONE);
    int32_t cursor = -1;
    for (int step = 0; step < 10000; ++step) {
      riroze::UnitBlock* unit = nullptr;
      int32_t next = -1;
      const int result = riroze::next_unit_at_exit(cursor, &unit, &next);
      if (result == 0 && unit == nullptr) break;
      if (result == 0) {
        if (unit->connection.opened) riroze::close_unit(unit);
        riroze::release_unit_at_exit(unit);
      }
      cursor = next;
    }
    forget_mutexes();
    riroze::g_runtime.units_created.store(0);
    for (const char* name : kVariables) unsetenv(name);
  }

  // Sets environment variables, then enters the preconnected units again as
  // start-up would with that environment.
  void environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& v : variables) setenv(v.first, v.second, 1);
    riroze::preconnect_units();
  }

  static void set_mode(int32_t mode) { riroze::g_runtime.reentrancy_mode.store(mode); }

  static void forget_mutexes() {
    for (auto& slot : riroze::g_unit_table.slots) slot.lock.mutex = nullptr;
    for (auto& bucket : riroze::g_file_nodes.buckets) bucket.lock.mutex = nullptr;
  }

  static constexpr const char* kVariables[] = {
      "FORT0",     "FORT5",      "FORT6",    "FORT7",     "FORT_BUFFERED", "FOR_FMT_TERMINATOR",
      "FOR_READ",  "FOR_ACCEPT", "FOR_TYPE", "FOR_PRINT"};

  FakeFiles files;
  FakeThreads threads;
};

}  // namespace units_test
