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

// A file name is copied whole into the caller's buffer, or not at all: a
// value that does not fit reads as too long (its length, the buffer empty).
TEST(PlatformEnvironment, FileNamesAreCopiedWholeOrNotAtAll) {
  char out[8];
  unsetenv(kName);
  EXPECT_EQ(0u, p::environment_file_name(kName, out, sizeof out));
  EXPECT_STREQ("", out);
  setenv(kName, "", 1);
  EXPECT_EQ(0u, p::environment_file_name(kName, out, sizeof out));
  setenv(kName, "a b.txt", 1);
  EXPECT_EQ(7u, p::environment_file_name(kName, out, sizeof out));
  EXPECT_STREQ("a b.txt", out);
  setenv(kName, "ab c.txt", 1);
  EXPECT_LE(sizeof out, p::environment_file_name(kName, out, sizeof out));
  EXPECT_STREQ("", out);
  {
    // An installed table answers with the name form where it has one (the
    // wide environment's value on Windows), else with the plain value.
    test_support::FakeEnvironment fake;
    fake.set(kName, "cafe");
    EXPECT_EQ(4u, p::environment_file_name(kName, out, sizeof out));
    EXPECT_STREQ("cafe", out);
    fake.set_name_form(kName, "café");
    EXPECT_EQ(5u, p::environment_file_name(kName, out, sizeof out));
    EXPECT_STREQ("café", out);
    ASSERT_NE(nullptr, p::environment_value(kName));
    EXPECT_STREQ("cafe", p::environment_value(kName));
  }
  unsetenv(kName);
}

}  // namespace
