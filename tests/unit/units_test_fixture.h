// The fixture of the unit-table and connection tests: fake files and threads
// installed at the seam, a clean environment and settings, the preconnected
// units entered afresh, and every unit closed and released afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "driver/runtime.h"
#include "units/connection/close_unit.h"
#include "units/connection/connection.h"
#include "units/table/exit_walk.h"
#include "units/connection/terminator_setting.h"
#include "units/table/unit_table.h"
#include "support/fake_environment.h"
#include "support/fake_files.h"
#include "support/fake_threads.h"

namespace units_test {

using riroze::platform::FileType;
using riroze::platform::Handle;
using test_support::FakeCall;
using test_support::FakeFiles;
using test_support::FakeThreads;

class UnitsTest : public ::testing::Test {
 protected:
  UnitsTest() : threads(false) { files.set_console_std_handles(); }

  void SetUp() override {
    env.clear();
    riroze::g_runtime.settings = {riroze::kSettingUnset, riroze::kSettingUnset,
                                  riroze::kSettingUnset, riroze::kSettingUnset};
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
        if (unit->connection.has(riroze::UNIT_OPENED)) riroze::close_unit(unit);
        riroze::release_unit_at_exit(unit);
      }
      cursor = next;
    }
    forget_mutexes();
    riroze::g_runtime.units_created.store(0);
    env.clear();
  }

  // Sets environment variables, then enters the preconnected units again as
  // start-up would with that environment.
  void environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& v : variables) env.set(v.first, v.second);
    riroze::preconnect_units();
  }

  static void set_mode(int32_t mode) { riroze::g_runtime.reentrancy_mode.store(mode); }

  static void forget_mutexes() {
    for (auto& slot : riroze::g_unit_table.slots) slot.lock.mutex = nullptr;
    for (auto& bucket : riroze::g_file_nodes.buckets) bucket.lock.mutex = nullptr;
  }

  test_support::FakeEnvironment env;  // empty until a test sets a variable
  FakeFiles files;
  FakeThreads threads;
};

}  // namespace units_test
