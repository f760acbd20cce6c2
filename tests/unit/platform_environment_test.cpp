// The environment seam: a variable set to nothing reads as one not set, in
// the process's environment and in a table installed in its place.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "support/fake_environment.h"

namespace {

namespace p = riroze::platform;

// Both tests use this one variable, and each removes it at the end so that no value leaks into a
// later test.
constexpr const char* kName = "KOVA_ENVIRONMENT_TEST";

TEST(PlatformEnvironment, EmptyReadsAsUnset) {
  unsetenv(kName);
  EXPECT_EQ(nullptr, p::environment_value(kName));
  setenv(kName, "", 1);
  EXPECT_EQ(nullptr, p::environment_value(kName));
  // A single space counts as a value: only a zero-length one reads as unset, and nothing is
  // trimmed.
  setenv(kName, " ", 1);
  ASSERT_NE(nullptr, p::environment_value(kName));
  EXPECT_STREQ(" ", p::environment_value(kName));
  setenv(kName, "out.txt", 1);
  ASSERT_NE(nullptr, p::environment_value(kName));
  EXPECT_STREQ("out.txt", p::environment_value(kName));
  unsetenv(kName);
  EXPECT_EQ(nullptr, p::environment_value(nullptr));
}

TEST(PlatformEnvironment, AnInstalledTableStandsInForTheProcesss) {
  setenv(kName, "process", 1);
  {
    test_support::FakeEnvironment fake;
    // The table hides the process's environment completely: a name it lacks reads as unset, with
    // no fallback to "process".
    EXPECT_EQ(nullptr, p::environment_value(kName));
    fake.set(kName, "table");
    ASSERT_NE(nullptr, p::environment_value(kName));
    EXPECT_STREQ("table", p::environment_value(kName));
    fake.set(kName, "");
    EXPECT_EQ(nullptr, p::environment_value(kName));
    EXPECT_EQ(nullptr, p::environment_value(nullptr));
  }
  // The table's destructor has ended the replacement, and the process's own value shows again
  // unchanged.
  ASSERT_NE(nullptr, p::environment_value(kName));
  EXPECT_STREQ("process", p::environment_value(kName));
  unsetenv(kName);
}

}  // namespace
